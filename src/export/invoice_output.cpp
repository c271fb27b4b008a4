// The invoice text file: bytes collected in a large buffer and written in blocks to a
// file that takes the output path's place only when the invoice is complete.
#include "export/invoice_output.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace invoice_export {
namespace {

// After a failed write the buffer is only emptied: nothing more reaches the file.
void write_buffer(InvoiceOutput& output) {
  if (output.used != 0 && !output.error) {
    output.error = platform::write_bytes(output.file, {output.buffer.data(), output.used});
  }
  output.used = 0;
}

// Bytes below 14, where NUL, LF and CR lie, are rare in stored values; a value with
// none is copied as it is. The test runs on eight bytes at once: subtracting 14 from
// each byte borrows into bit 7 only for a byte below 14 (and none borrows from its
// neighbour unless one below it already did), and "& ~word" drops bytes that had bit 7
// set to begin with. Nonzero exactly when some byte is below 14.
constexpr std::uint64_t kEachByte64 = 0x0101010101010101;
constexpr std::uint32_t kEachByte32 = 0x01010101;

std::uint64_t low_byte_marks(std::uint64_t word) {
  return (word - 14 * kEachByte64) & ~word & (0x80 * kEachByte64);
}
std::uint32_t low_byte_marks(std::uint32_t word) {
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
bool copy_and_find_low_bytes(const char* from, char* to, std::size_t size) {
  if (size >= 8) {
    std::uint64_t marks = 0;
    for (std::size_t i = 0; i + 8 < size; i += 8)
      marks |= copy_word<std::uint64_t>(from + i, to + i);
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

char* reserve(InvoiceOutput& output, std::size_t count) {
  if (count > output.buffer.size() - output.used) write_buffer(output);
  return output.buffer.data() + output.used;
}

AppendedValue append_value(char* out, std::string_view stored) {
  if (!copy_and_find_low_bytes(stored.data(), out, stored.size())) {
    return {out + stored.size(), false};
  }
  // Some byte below 14: a NUL, CR or LF perhaps, or another control byte.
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
