// The invoice text file's rules for what goes into a line.
#include "export/invoice_format.hpp"

#include <optional>

#include "export/console.hpp"

namespace invoice_export {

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
                                               const Conversion& conversion) {
  const ConvertedValue converted =
      convert_value(conversion, stored.substr(0, stored.find('\0')), out);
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

namespace {

// The code point of a character of at most three bytes of UTF-8.
char32_t code_point_of(std::string_view utf8) {
  const auto byte = [utf8](std::size_t index) {
    return static_cast<char32_t>(static_cast<unsigned char>(utf8[index]));
  };
  switch (utf8.size()) {
    case 1:
      return byte(0);
    case 2:
      return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
      return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
      return 0;
  }
}

}  // namespace

bool report_value(const AppendedValue& appended, std::string_view stored, const ValueRules& rules,
                  std::string_view field_name, std::uint64_t position) {
  if (appended.line_break_replaced) warn_line_break(field_name, position);
  if (appended.unconvertible_at == kAllConverted) return true;
  // The byte's letter in the source code page, which says why it stopped the
  // conversion: the target has no such letter, or the byte is none at all.
  const auto byte = static_cast<unsigned char>(stored[appended.unconvertible_at]);
  const std::optional<Conversion> into_utf8 = make_conversion(rules.from, CodePage::utf8);
  std::string_view letter;
  if (into_utf8) {
    const TargetBytes& target = into_utf8->of_byte[byte];
    letter = {target.bytes.data(), target.count};
  }
  report_unconvertible(byte, code_page_name(rules.from), code_page_name(rules.to), field_name,
                       position, letter, code_point_of(letter));
  return false;
}

}  // namespace invoice_export
