// The invoice text file's bytes: collected in a large buffer and handed to the output
// file in blocks. A section reserves room for all it may write, writes there, and
// then says where it ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "output/output_file.hpp"
#include "platform/files.hpp"

namespace invoice {

// Each write to the file costs a system call, and each page of the buffer a page fault
// the first time it is used, which on a virtual machine may cost as much as ten calls.
// So the buffer holds 64 KiB until the invoice has proved large (4 MiB written), and
// 192 KiB from then on: an invoice of usual size touches at most 16 pages, a large
// one makes a third of the writes, and the two buffers together hold no more memory
// than 256 KiB. It is handed to the file whenever the next section would not fit.
constexpr std::size_t kFirstBufferSize = std::size_t{64} * 1024;
constexpr std::size_t kLargeBufferSize = std::size_t{192} * 1024;
constexpr std::uint64_t kLargeInvoiceSize = std::uint64_t{4} * 1024 * 1024;

struct InvoiceOutput {
  output::OutputFile file;
  std::string_view path;  // as the caller gave it, for messages
  // Not cleared first: only bytes put in it are ever written, and a small invoice
  // touches only the first pages of it.
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kFirstBufferSize);
  std::size_t size = kFirstBufferSize;
  std::size_t used = 0;
  std::uint64_t written = 0;  // bytes handed to the file so far
  platform::Error error;      // the first failed write; nothing more is attempted
  // No file at all (--info): the bytes are dropped, but for the first block's, kept in
  // head so that the invoice's number can be told.
  bool discard = false;
  std::string head;
};

// Writes out what the buffer holds and empties it, and enlarges it once the invoice
// has proved large. After a failed write the buffer is only emptied: nothing more
// reaches the file.
void write_out(InvoiceOutput& output);

// Makes room for count more bytes, writing out what the buffer holds first when they
// would not fit, and returns where they go; count is at most kFirstBufferSize. The
// caller writes at most count bytes there and then hands the end of what it wrote to
// advance_to.
inline char* reserve(InvoiceOutput& output, std::size_t count) {
  if (output.used + count > output.size) write_out(output);
  return output.buffer.get() + output.used;
}

inline void advance_to(InvoiceOutput& output, const char* end) {
  output.used = static_cast<std::size_t>(end - output.buffer.get());
}

// Drops what was written so far, in the buffer and in the output file, so that the
// invoice can be written from its start again.
platform::Error start_again(InvoiceOutput& output);

// Writes what is buffered and puts the invoice in place of the output path. On
// failure the output path is left as it was, and the error says why.
platform::Error finish_invoice_output(InvoiceOutput& output);

}  // namespace invoice
