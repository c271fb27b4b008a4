// The invoice text file's bytes: collected in a large buffer and handed, a block at a
// time, to the output file, or dropped (a look at the tables, --info).
// A section reserves room for all it may write, writes there, and then says where it
// ended.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "output/output_file.hpp"
#include "platform/files.hpp"

namespace invoice {

// Each write to the file costs a system call, and each page of the buffer a page fault
// the first time it is used, which on a virtual machine may cost as much as ten calls.
// So the buffer holds 64 KiB until the invoice has proved large (4 MiB written), and
// 192 KiB from then on: an invoice of usual size touches at most 16 pages, a large
// one makes a third of the writes, and the two buffers together hold no more memory
// than 256 KiB. It is handed on whenever the next section would not fit.
constexpr std::size_t kFirstBufferSize = std::size_t{64} * 1024;
constexpr std::size_t kLargeBufferSize = std::size_t{192} * 1024;
constexpr std::uint64_t kLargeInvoiceSize = std::uint64_t{4} * 1024 * 1024;

class InvoiceBuffer {
 public:
  // The bytes go to file, or (null) are dropped.
  explicit InvoiceBuffer(output::OutputFile* file) : file_(file) {}

  // Room for count more bytes, the buffer handed on first when they would not fit;
  // count is at most kFirstBufferSize. The caller writes at most count bytes there
  // and then hands the end of what it wrote to advance_to.
  char* reserve(std::size_t count) {
    if (used_ + count > size_) hand_on();
    reserved_ = count;
    return buffer_.get() + used_;
  }

  void advance_to(const char* end) {
    const auto used = static_cast<std::size_t>(end - buffer_.get());
    // A section writes no more than the room it reserved.
    assert(used >= used_ && used - used_ <= reserved_);
    used_ = used;
  }

  // The first write that failed; after it nothing more reaches the file.
  const platform::Error& error() const { return error_; }

  // Drops what was written so far, in the buffer and in the file, so that the invoice
  // can be written from its start again.
  platform::Error start_again();

  // Hands on what is buffered and puts the invoice in place of the output path (the
  // output file's commit). On failure the output path is left as it was, and the error
  // says why.
  platform::Error finish();

 private:
  // Writes out what the buffer holds and empties it, and enlarges it once the invoice
  // has proved large. After a failed write the buffer is only emptied.
  void hand_on();

  output::OutputFile* file_;
  // Not cleared first: only bytes put in it are ever written, and a small invoice
  // touches only the first pages of it.
  std::unique_ptr<char[]> buffer_ = std::make_unique_for_overwrite<char[]>(kFirstBufferSize);
  std::size_t size_ = kFirstBufferSize;
  std::size_t used_ = 0;
  std::size_t reserved_ = 0;   // by the last reserve
  std::uint64_t written_ = 0;  // bytes handed on so far
  platform::Error error_;
};

}  // namespace invoice
