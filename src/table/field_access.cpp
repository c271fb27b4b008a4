// Finds fields of a record by name and reads them as text, real number or integer.
#include "table/field_access.hpp"

#include <algorithm>

#include "table/number_text.hpp"
#include "text/letter_case.hpp"

namespace table {
namespace {

// The descriptor's NUL-terminated name equals name, byte for byte or, when
// ignore_case, with ASCII letters of either case. A name filling all 11 bytes has no
// terminator and so equals nothing.
bool has_name(const FieldDescriptor& descriptor, std::string_view name, bool ignore_case) {
  if (name.size() >= kFieldNameSize || descriptor.name[name.size()] != '\0') return false;
  const std::string_view own(descriptor.name, name.size());
  return ignore_case ? text::same_name_ignoring_case(own, name) : own == name;
}

FieldLocation find_field(std::span<const FieldDescriptor> descriptors, std::string_view name,
                         bool ignore_case) {
  std::int32_t offset = 1;  // byte 0 is the deletion flag
  for (const FieldDescriptor& descriptor : descriptors) {
    if (has_name(descriptor, name, ignore_case)) return {offset, descriptor.width};
    offset += descriptor.width;
  }
  return {};
}

}  // namespace

FieldLocation locate_field(std::span<const FieldDescriptor> descriptors, std::string_view name) {
  const FieldLocation exact = find_field(descriptors, name, false);
  return exact.offset >= 0 ? exact : find_field(descriptors, name, true);
}

std::int32_t field_width(std::span<const FieldDescriptor> descriptors, std::string_view name) {
  return locate_field(descriptors, name).width;
}

std::int32_t field_offset(std::span<const FieldDescriptor> descriptors, std::string_view name) {
  return locate_field(descriptors, name).offset;
}

std::size_t get_field_text(std::span<const FieldDescriptor> descriptors,
                           std::span<char> destination, std::span<const char> record,
                           std::string_view name, std::size_t max) {
  if (destination.empty()) return 0;
  const FieldLocation field = locate_field(descriptors, name);
  const std::size_t limit = std::min(max, destination.size() - 1);
  const std::string_view text = field_string(record, field, limit);
  const std::size_t filled =
      field.offset < 0 ? 0 : std::min(static_cast<std::size_t>(field.width), limit);
  std::copy(text.begin(), text.end(), destination.begin());
  std::fill(destination.begin() + static_cast<std::ptrdiff_t>(text.size()),
            destination.begin() + static_cast<std::ptrdiff_t>(filled) + 1, '\0');
  return text.size();
}

double get_field_real(std::span<const FieldDescriptor> descriptors, std::span<const char> record,
                      std::string_view name, std::int32_t factor) {
  const FieldLocation field = locate_field(descriptors, name);
  if (field.offset < 0) return 0.0;
  // A NUL ends the number as any byte outside it does, so the bytes need no cut.
  return read_number_text(field_bytes(record, field, kMaxFieldText)).value * factor;
}

std::int32_t get_field_long(std::span<const FieldDescriptor> descriptors,
                            std::span<const char> record, std::string_view name,
                            std::int32_t factor) {
  return truncate_to_long(get_field_real(descriptors, record, name, factor));
}

}  // namespace table
