// The invoice text file's rules for what goes into a line.
#include "export/invoice_format.hpp"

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

}  // namespace invoice_export
