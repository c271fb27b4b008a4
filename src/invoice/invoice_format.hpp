// The invoice text file's rules for what goes into a line: every line ends with CR LF,
// and a value taken from a table is copied as stored, up to its first NUL, with each
// CR or LF byte written as a space so that no value can break its line or forge a
// section. The sections (header_section, position_sections) write with these.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "report/messages.hpp"
#include "table/field_access.hpp"
#include "table/table_file.hpp"
#include "text/code_page.hpp"

namespace invoice {

// What a section writes before a value: the line end of the line before, and the key
// with its equals sign ("\r\nNazwa="), or a section's head. At most kKeyRoom bytes,
// kept in a block of that size so that it is copied as one, whatever its length: the
// room a section reserves holds kKeyRoom more bytes than its lines, for the bytes of
// the last block past its key.
constexpr std::size_t kKeyRoom = 16;
struct Key {
  char bytes[kKeyRoom] = {};
  std::uint8_t size = 0;
};

consteval Key key(std::string_view text) {
  if (text.size() > kKeyRoom) std::abort();  // no constant: a key too long does not compile
  Key made;
  for (std::size_t i = 0; i < text.size(); ++i) made.bytes[i] = text[i];
  made.size = static_cast<std::uint8_t>(text.size());
  return made;
}

// Copies the key to out, in room reserved for it, and returns the end of the key.
inline char* append_key(char* out, const Key& key) {
  std::memcpy(out, key.bytes, kKeyRoom);
  return out + key.size;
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

// Marks the bytes below 14 of one word, and copies the word when copy.
template <typename Word, bool copy>
Word scan_word(const char* from, char* to) {
  Word word;
  std::memcpy(&word, from, sizeof word);
  if constexpr (copy) std::memcpy(to, &word, sizeof word);
  return low_byte_marks(word);
}

#if defined(__SSE2__)
// Marks the bytes below 14 of sixteen at once (a byte is below 14 when the lesser of it
// and 13 is itself), and copies them when copy.
template <bool copy>
[[gnu::always_inline]] inline __m128i scan_block(const char* from, char* to) {
  __m128i block;
  std::memcpy(&block, from, sizeof block);
  if constexpr (copy) std::memcpy(to, &block, sizeof block);
  return _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(13)), block);
}
#endif

// Tells whether any of size bytes is below 14, and copies them to to when copy. Sixteen
// bytes at a time where the processor has SSE2 (every x86-64 one does), else eight,
// the last block overlapping those before when size is no multiple of its size; below
// that eight, then four at a time in the same way, and one at a time below four.
template <bool copy>
[[gnu::always_inline]] inline bool scan_for_low_bytes(const char* from, char* to,
                                                      std::size_t size) {
#if defined(__SSE2__)
  if (size >= 16) {
    __m128i marks = _mm_setzero_si128();
    for (std::size_t i = 0; i + 16 < size; i += 16) {
      marks = _mm_or_si128(marks, scan_block<copy>(from + i, to + i));
    }
    marks = _mm_or_si128(marks, scan_block<copy>(from + size - 16, to + size - 16));
    return _mm_movemask_epi8(marks) != 0;
  }
#endif
  if (size >= 8) {
    std::uint64_t marks = 0;
    for (std::size_t i = 0; i + 8 < size; i += 8) {
      marks |= scan_word<std::uint64_t, copy>(from + i, to + i);
    }
    return (marks | scan_word<std::uint64_t, copy>(from + size - 8, to + size - 8)) != 0;
  }
  if (size >= 4) {
    return (scan_word<std::uint32_t, copy>(from, to) |
            scan_word<std::uint32_t, copy>(from + size - 4, to + size - 4)) != 0;
  }
  bool low = false;
  for (std::size_t i = 0; i < size; ++i) {
    if constexpr (copy) to[i] = from[i];
    low = low || static_cast<unsigned char>(from[i]) < 14;
  }
  return low;
}

struct AppendedValue {
  char* end = nullptr;
  bool line_break_replaced = false;  // for the caller to warn
  // The index in the stored value of a byte the conversion has no bytes for, where the
  // copy stopped; kAllConverted when there was none.
  std::size_t unconvertible_at = text::kAllConverted;
};

// The rule above for a value that holds a byte below 14, already copied to out: the
// value up to its first NUL, each CR or LF written as a space.
AppendedValue append_value_with_care(char* out, std::string_view stored);

// Where a field a section reads lies in a table's records, looked up once for the whole
// table: a warning names a field the table lacks, whose value is then empty.
table::FieldSpan locate_field(report::Diagnostics& diagnostics,
                              std::span<const table::FieldDescriptor> fields,
                              std::uint16_t record_length, std::string_view field_name,
                              std::string_view table_name);

// How the values of a run go into the file besides the rule above: converted from
// the tables' code page (--to-code), and checked for what is probably wrong
// (--warnings).
struct ValueRules {
  const text::Conversion* conversion = nullptr;  // none: the bytes as stored
  text::CodePage from;                           // what conversion converts from
  text::CodePage to;                             // and into, for messages
  // The code page the tables' marks name, when --from-code named another: what a
  // failed conversion's message points to.
  std::optional<text::CodePage> marked_code_page;
  // The checks of what is probably wrong in the tables are made (--warnings, --strict).
  bool check_tables = false;
};

// As append_value_with_care, the value converted by conversion, in room reserved for
// kMaxBytesPerByte bytes of each stored byte; it stops at a byte that cannot be
// converted.
AppendedValue append_converted_value_with_care(char* out, std::string_view stored,
                                               const text::Conversion& conversion);

// append_table_value for a value that holds a byte below 14, already copied to out
// when rules has no conversion; and for a byte that cannot be converted.
char* append_table_value_with_care(char* out, std::string_view stored, const ValueRules& rules,
                                   report::Diagnostics& diagnostics, std::string_view field_name,
                                   std::uint64_t position);

// Appends the value of a table's field at out by the rule above and rules, and returns
// the end of what it wrote: a line break becomes a space, with a warning; a byte that
// cannot be converted stops the value, with a message, and gives the null pointer.
// position is the position section's number, 0 for the header. converting tells
// whether rules has a conversion: a section that writes many values asks once, not at
// every value. Inline, as every text of every position takes it.
template <bool converting>
[[gnu::always_inline]] inline char* append_table_value(char* out, std::string_view stored,
                                                       const ValueRules& rules,
                                                       report::Diagnostics& diagnostics,
                                                       std::string_view field_name,
                                                       std::uint64_t position) {
  if (!scan_for_low_bytes<!converting>(stored.data(), out, stored.size())) {
    if constexpr (!converting) {
      return out + stored.size();
    } else {
      const text::ConvertedValue converted = text::convert_value(*rules.conversion, stored, out);
      if (converted.unconvertible_at == text::kAllConverted) return converted.end;
    }
  }
  return append_table_value_with_care(out, stored, rules, diagnostics, field_name, position);
}

inline char* append_table_value(char* out, std::string_view stored, const ValueRules& rules,
                                report::Diagnostics& diagnostics, std::string_view field_name,
                                std::uint64_t position) {
  return rules.conversion == nullptr
             ? append_table_value<false>(out, stored, rules, diagnostics, field_name, position)
             : append_table_value<true>(out, stored, rules, diagnostics, field_name, position);
}

}  // namespace invoice
