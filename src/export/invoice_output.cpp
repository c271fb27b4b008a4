// The invoice text file: bytes collected in a large buffer and written in blocks to a
// file that takes the output path's place only when the invoice is complete.
#include "export/invoice_output.hpp"

#include <algorithm>

namespace invoice_export {

void write_out(InvoiceOutput& output) {
  if (output.used != 0 && !output.error) {
    output.error = write_output(output.file, {output.buffer.get(), output.used});
  }
  output.written += output.used;
  output.used = 0;
  // See kOutputBufferSize.
  output.fill_limit = output.written < kLargeInvoiceSize ? kFirstWriteSize : kOutputBufferSize;
}

void put_overflowing(InvoiceOutput& output, std::string_view text) {
  while (!text.empty() && !output.error) {
    const std::size_t room = kOutputBufferSize - output.used;
    const std::size_t count = std::min(room, text.size());
    std::copy_n(text.data(), count, output.buffer.get() + output.used);
    output.used += count;
    text.remove_prefix(count);
    if (output.used == kOutputBufferSize) write_out(output);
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
  if (output.error) return output.error;
  const std::span<const char> rest(output.buffer.get(), output.used);
  output.used = 0;
  return commit_output(output.file, rest);
}

}  // namespace invoice_export
