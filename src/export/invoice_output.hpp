// The invoice text file: bytes collected in a large buffer and written in blocks to a
// file that takes the output path's place only when the invoice is complete.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "export/output_file.hpp"
#include "platform/files.hpp"

namespace invoice_export {

// Each write to the file costs a fixed amount besides the bytes, and each page of the
// buffer a page fault when first used. So the buffer is written out whenever it holds
// 64 KiB until 4 MiB have been written, and only when it holds 256 KiB after that: a
// small invoice touches few pages, a large one makes few writes. (A million positions
// took about 15% less time with writes of 256 KiB than of 64 KiB; ten thousand took
// 10% longer when every write was of 256 KiB.)
constexpr std::size_t kFirstWriteSize = std::size_t{64} * 1024;
constexpr std::size_t kOutputBufferSize = std::size_t{256} * 1024;
constexpr std::uint64_t kLargeInvoiceSize = std::uint64_t{4} * 1024 * 1024;
constexpr std::string_view kLineEnd = "\r\n";

struct InvoiceOutput {
  OutputFile file;
  std::string_view path;  // as the caller gave it, for messages
  // Not cleared first: only bytes put in it are ever written, and a small invoice
  // touches only the first pages of it.
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kOutputBufferSize);
  std::size_t used = 0;
  std::uint64_t written = 0;                 // bytes handed to the file so far
  std::size_t fill_limit = kFirstWriteSize;  // how full the buffer gets before it is written
  platform::Error error;                     // the first failed write; nothing more is attempted
};

// Writes out what the buffer holds and empties it. After a failed write the buffer is
// only emptied: nothing more reaches the file.
void write_out(InvoiceOutput& output);

// Appends text when the buffer is full: writes the buffer out first.
void put_overflowing(InvoiceOutput& output, std::string_view text);

// Appends text; the common case, text that fits in what is left of the buffer, is a
// copy and nothing more.
inline void put(InvoiceOutput& output, std::string_view text) {
  if (text.size() <= kOutputBufferSize - output.used) {
    // std::copy, unlike memcpy, may be given the null pointer of an empty text.
    std::copy(text.begin(), text.end(), output.buffer.get() + output.used);
    output.used += text.size();
    return;
  }
  put_overflowing(output, text);
}

inline void put_line(InvoiceOutput& output, std::string_view text) {
  put(output, text);
  put(output, kLineEnd);
}

// Makes room for count more bytes, writing out what the buffer holds first when they
// would not fit, and returns where they go; count is at most kFirstWriteSize. The
// caller writes at most count bytes there and then hands the end of what it wrote to
// advance_to. A whole section goes out this way with one check of the room.
inline char* reserve(InvoiceOutput& output, std::size_t count) {
  if (output.used + count > output.fill_limit) write_out(output);
  return output.buffer.get() + output.used;
}

inline void advance_to(InvoiceOutput& output, const char* end) {
  output.used = static_cast<std::size_t>(end - output.buffer.get());
}

// Copies text to out, in room reserved for it, and returns the end of the copy.
inline char* append(char* out, std::string_view text) {
  // std::copy, unlike memcpy, may be given the null pointer of an empty text.
  return std::copy(text.begin(), text.end(), out);
}

// Bytes below 14, where NUL, LF and CR lie, are rare in stored values; a value with
// none is copied as it is. The test runs on eight bytes at once: subtracting 14 from
// each byte borrows into bit 7 only for a byte below 14 (and none borrows from its
// neighbour unless one below it already did), and "& ~word" drops bytes that had bit 7
// set to begin with. Nonzero exactly when some byte is below 14.
constexpr std::uint64_t kEachByte64 = 0x0101010101010101;
constexpr std::uint32_t kEachByte32 = 0x01010101;

inline std::uint64_t low_byte_marks(std::uint64_t word) {
  return (word - 14 * kEachByte64) & ~word & (0x80 * kEachByte64);
}
inline std::uint32_t low_byte_marks(std::uint32_t word) {
  return (word - 14 * kEachByte32) & ~word & (0x80 * kEachByte32);
}

// Copies one word's bytes and marks those below 14.
template <typename Word>
Word copy_word(const char* from, char* to) {
  Word word;
  std::memcpy(&word, from, sizeof word);
  std::memcpy(to, &word, sizeof word);
  return low_byte_marks(word);
}

// Copies size bytes and tells whether any is below 14. Eight bytes at a time, the last
// eight overlapping those before when size is no multiple of eight; four at a time
// below eight bytes in the same way, and one at a time below four.
inline bool copy_and_find_low_bytes(const char* from, char* to, std::size_t size) {
  if (size >= 8) {
    std::uint64_t marks = 0;
    for (std::size_t i = 0; i + 8 < size; i += 8) {
      marks |= copy_word<std::uint64_t>(from + i, to + i);
    }
    return (marks | copy_word<std::uint64_t>(from + size - 8, to + size - 8)) != 0;
  }
  if (size >= 4) {
    return (copy_word<std::uint32_t>(from, to) |
            copy_word<std::uint32_t>(from + size - 4, to + size - 4)) != 0;
  }
  bool low = false;
  for (std::size_t i = 0; i < size; ++i) {
    to[i] = from[i];
    low = low || static_cast<unsigned char>(from[i]) < 14;
  }
  return low;
}

struct AppendedValue {
  char* end;
  bool line_break_replaced;  // for the caller to warn
};

// append_value for a value that holds a byte below 14, already copied to out.
AppendedValue append_value_with_care(char* out, std::string_view stored);

// Copies a value taken from a table to out, in room reserved for all of stored: the
// bytes up to the first NUL, which ends a stored value. A CR or LF byte would end its
// line and let the rest pass for lines of the file's own, so each goes out as a space,
// and the value keeps its length. Inline, as every text of every position takes it.
inline AppendedValue append_value(char* out, std::string_view stored) {
  if (!copy_and_find_low_bytes(stored.data(), out, stored.size())) {
    return {out + stored.size(), false};
  }
  return append_value_with_care(out, stored);
}

// As append_value, into the buffer. True when a line break had to become a space.
inline bool put_value(InvoiceOutput& output, std::string_view stored) {
  const AppendedValue appended = append_value(reserve(output, stored.size()), stored);
  advance_to(output, appended.end);
  return appended.line_break_replaced;
}

// Writes what is buffered and puts the invoice in place of the output path. On
// failure the output path is left as it was, and the error says why.
platform::Error finish_invoice_output(InvoiceOutput& output);

}  // namespace invoice_export
