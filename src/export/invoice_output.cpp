// The invoice text file: bytes collected in a large buffer and written in blocks to a
// file that takes the output path's place only when the invoice is complete.
#include "export/invoice_output.hpp"

#include <algorithm>

namespace invoice_export {
namespace {

// After a failed write the buffer is only emptied: nothing more reaches the file.
void write_buffer(InvoiceOutput& output) {
  if (output.used != 0 && !output.error) {
    output.error = platform::write_bytes(output.file, {output.buffer.data(), output.used});
  }
  output.used = 0;
}

}  // namespace

platform::Error prepare_invoice_output(InvoiceOutput& output, const char* path) {
  output.path = path;
  output.used = 0;
  output.error = {};
  return platform::prepare_output(path, output.file);
}

platform::Error create_invoice_output(InvoiceOutput& output) {
  return platform::create_output(output.file);
}

bool is_output(const InvoiceOutput& output, const platform::FileIdentity& file) {
  return (output.file.target_exists && output.file.target == file) ||
         (output.file.file && platform::identity_of(output.file.file) == file);
}

void put_overflowing(InvoiceOutput& output, std::string_view text) {
  while (!text.empty() && !output.error) {
    const std::size_t room = output.buffer.size() - output.used;
    const std::size_t count = std::min(room, text.size());
    std::copy_n(text.data(), count, output.buffer.data() + output.used);
    output.used += count;
    text.remove_prefix(count);
    if (output.used == output.buffer.size()) write_buffer(output);
  }
}

void put_without_line_breaks(InvoiceOutput& output, std::string_view value) {
  for (const char c : value) {
    const char byte = c == '\r' || c == '\n' ? ' ' : c;
    put(output, {&byte, 1});
  }
}

platform::Error finish_invoice_output(InvoiceOutput& output) {
  write_buffer(output);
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
