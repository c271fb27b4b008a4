// The invoice text file's bytes: collected in a large buffer and handed to the output
// file in blocks.
#include "invoice/invoice_output.hpp"

#include <span>

namespace invoice {

void write_out(InvoiceOutput& output) {
  if (output.discard) {
    // Only the first block lands in head, since written is still 0 then; later discarded blocks
    // are only counted.
    if (output.written == 0) output.head.assign(output.buffer.get(), output.used);
  } else if (output.used != 0 && !output.error) {
    output.error = output::write_output(output.file, {output.buffer.get(), output.used});
  }
  // Dropped and failed bytes count too, so a discarded or failed invoice also moves to the large
  // buffer.
  output.written += output.used;
  output.used = 0;
  if (output.size < kLargeBufferSize && output.written >= kLargeInvoiceSize) {
    // used is already 0, so nothing in the old buffer is lost when it is replaced.
    output.buffer = std::make_unique_for_overwrite<char[]>(kLargeBufferSize);
    output.size = kLargeBufferSize;
  }
}

platform::Error start_again(InvoiceOutput& output) {
  output.used = 0;
  output.head.clear();
  // A discarded invoice never reached the file, so there is nothing there to drop.
  const bool wrote = output.written != 0 && !output.discard;
  output.written = 0;
  output.error = {};
  return wrote ? output::start_again(output.file) : platform::Error{};
}

platform::Error finish_invoice_output(InvoiceOutput& output) {
  // An earlier failed write skips the commit and returns that first error.
  if (output.error) return output.error;
  const std::span<const char> rest(output.buffer.get(), output.used);
  output.used = 0;
  return output::commit_output(output.file, rest);
}

}  // namespace invoice
