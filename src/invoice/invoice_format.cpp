// The invoice text file's rules for what goes into a line.
#include "invoice/invoice_format.hpp"

namespace invoice {

table::FieldSpan locate_field(report::Diagnostics& diagnostics,
                              std::span<const table::FieldDescriptor> fields,
                              std::uint16_t record_length, std::string_view field_name,
                              std::string_view table_name) {
  const table::FieldLocation field = table::locate_field(fields, field_name);
  if (field.offset < 0) report::warn_missing_field(diagnostics, field_name, table_name);
  return table::field_span(field, record_length, table::kMaxFieldText);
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

AppendedValue append_converted_value_with_care(char* out, std::string_view stored,
                                               const text::Conversion& conversion) {
  const text::ConvertedValue converted =
      text::convert_value(conversion, stored.substr(0, stored.find('\0')), out);
  // CR and LF are ASCII, which every conversion keeps as it is.
  bool replaced = false;
  for (char* at = out; at < converted.end; ++at) {
    if (*at == '\r' || *at == '\n') {
      *at = ' ';
      replaced = true;
    }
  }
  return {converted.end, replaced, converted.unconvertible_at};
}

char* append_table_value_with_care(char* out, std::string_view stored, const ValueRules& rules,
                                   report::Diagnostics& diagnostics, std::string_view field_name,
                                   std::uint64_t position) {
  const AppendedValue appended = rules.conversion == nullptr ? append_value_with_care(out, stored)
                                                             : append_converted_value_with_care(
                                                                   out, stored, *rules.conversion);
  if (appended.line_break_replaced) report::warn_line_break(diagnostics, field_name, position);
  if (appended.unconvertible_at == text::kAllConverted) return appended.end;
  // The byte's letter in the source code page, which says why it stopped the
  // conversion: the target has no such letter, or the byte is none at all (0). ASCII
  // converts into every code page, so the byte lies in the high half.
  const auto byte = static_cast<unsigned char>(stored[appended.unconvertible_at]);
  const text::HighHalf* const characters = text::row_of(rules.from).characters;
  const char16_t code_point =
      characters == nullptr || byte < 0x80 ? char16_t{0} : (*characters)[byte - 0x80];
  report::unconvertible(
      diagnostics, byte, text::code_page_name(rules.from), text::code_page_name(rules.to),
      field_name, position, code_point,
      rules.marked_code_page ? text::code_page_name(*rules.marked_code_page) : std::string_view{});
  return nullptr;
}

}  // namespace invoice
