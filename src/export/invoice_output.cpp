// The invoice text file: bytes collected in a large buffer and written in blocks to a
// file that takes the output path's place only when the invoice is complete.
#include "export/invoice_output.hpp"

#include <algorithm>

namespace invoice_export {

platform::Error prepare_invoice_output(InvoiceOutput& output, const char* path) {
  output.path = path;
  output.used = 0;
  output.written = 0;
  output.fill_limit = kFirstWriteSize;
  output.error = {};
  return platform::prepare_output(path, output.file);
}

platform::Error create_invoice_output(InvoiceOutput& output) {
  const platform::Error error = platform::create_output(output.file);
  if (!error) output.file_identity = platform::identity_of(output.file.file);
  return error;
}

void write_out(InvoiceOutput& output) {
  if (output.used != 0 && !output.error) {
    output.error = platform::write_bytes(output.file, {output.buffer.data(), output.used});
  }
  output.written += output.used;
  output.used = 0;
  // See kOutputBufferSize.
  output.fill_limit = output.written < kLargeInvoiceSize ? kFirstWriteSize : kOutputBufferSize;
}

bool is_output(const InvoiceOutput& output, const platform::FileIdentity& file) {
  return (output.file.target_exists && output.file.target == file) ||
         (output.file.file && output.file_identity == file);
}

void put_overflowing(InvoiceOutput& output, std::string_view text) {
  while (!text.empty() && !output.error) {
    const std::size_t room = output.buffer.size() - output.used;
    const std::size_t count = std::min(room, text.size());
    std::copy_n(text.data(), count, output.buffer.data() + output.used);
    output.used += count;
    text.remove_prefix(count);
    if (output.used == output.buffer.size()) write_out(output);
  }
}

AppendedValue append_value_with_care(char* out, std::string_view stored) {
  // A NUL, CR or LF perhaps, or another control byte such as a tab.
  const std::string_view value = stored.substr(0, stored.find('\0'));
  bool replaced = false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\r' || value[i] == '\n') {
      out[i] = ' ';
      replaced = true;
    }
  }
  return {out + value.size(), replaced};
}

platform::Error finish_invoice_output(InvoiceOutput& output) {
  write_out(output);
  if (output.error) {
    platform::discard_output(output.file);
    return output.error;
  }
  return platform::commit_output(output.file);
}

void abandon_invoice_output(InvoiceOutput& output) {
  output.used = 0;
  platform::discard_output(output.file);
}

}  // namespace invoice_export
