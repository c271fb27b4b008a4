// Finds fields of a record by name and reads them as text, real number or integer
// (the number by the rule in number_text.hpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "table/number_text.hpp"
#include "table/table_file.hpp"

namespace table {

// Where a field lies in a record: offset counted from the deletion flag, so the first
// field starts at 1. A field that no descriptor names has offset and width -1.
struct FieldLocation {
  std::int32_t offset = -1;
  std::int32_t width = -1;
};

// The first descriptor whose NUL-terminated name equals name exactly; failing that,
// the first whose name equals it with ASCII letters of either case, as dBASE itself
// matches names (some writers store "towar" or "Ilosc"). A descriptor name that fills
// all 11 bytes without a NUL matches nothing.
FieldLocation locate_field(std::span<const FieldDescriptor> descriptors, std::string_view name);

std::int32_t field_width(std::span<const FieldDescriptor> descriptors, std::string_view name);
std::int32_t field_offset(std::span<const FieldDescriptor> descriptors, std::string_view name);

// Where a field's stored bytes lie in a record of record_length bytes, at most max of
// them, and never past the end of the record: a field reaching past the end gives what
// lies inside it, one starting at or after the end (or missing) gives nothing. The
// same for every record of a table, so that a reader of many records works it out once.
struct FieldSpan {
  std::size_t offset = 0;
  std::size_t length = 0;
};

inline FieldSpan field_span(FieldLocation field, std::size_t record_length, std::size_t max) {
  if (field.offset < 0) return {};
  const auto offset = static_cast<std::size_t>(field.offset);
  if (offset >= record_length) return {};
  return {offset, std::min({static_cast<std::size_t>(field.width), max, record_length - offset})};
}

// The bytes of a record at span, worked out for the record's length.
inline std::string_view span_bytes(std::span<const char> record, FieldSpan span) {
  return {record.data() + span.offset, span.length};
}

// The field's stored bytes in record, where field_span places them. Neither cut at a
// NUL nor trimmed.
inline std::string_view field_bytes(std::span<const char> record, FieldLocation field,
                                    std::size_t max) {
  return span_bytes(record, field_span(field, record.size(), max));
}

// The field's bytes as field_bytes gives them, up to the first NUL.
inline std::string_view field_string(std::span<const char> record, FieldLocation field,
                                     std::size_t max) {
  const std::string_view bytes = field_bytes(record, field, max);
  return bytes.substr(0, bytes.find('\0'));
}

// Copies the field's text into destination (which must hold max + 1 bytes, and is
// used up to its size less one at most), filling the rest of the copied width with
// NULs and ending it with a NUL. Returns the text's length; a missing field gives "".
std::size_t get_field_text(std::span<const FieldDescriptor> descriptors,
                           std::span<char> destination, std::span<const char> record,
                           std::string_view name, std::size_t max);

// The field's text read as a number and multiplied by factor; 0 for a missing field.
double get_field_real(std::span<const FieldDescriptor> descriptors, std::span<const char> record,
                      std::string_view name, std::int32_t factor);
// As get_field_real, truncated by truncate_to_long.
std::int32_t get_field_long(std::span<const FieldDescriptor> descriptors,
                            std::span<const char> record, std::string_view name,
                            std::int32_t factor);

}  // namespace table
