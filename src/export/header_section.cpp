// The [Naglowek] section: invoice number, dates and payment method.
#include "export/header_section.hpp"

#include <string_view>

#include "export/console.hpp"
#include "export/input_table.hpp"
#include "export/invoice_format.hpp"
#include "table/field_access.hpp"

namespace invoice_export {
namespace {

// Position number of the header section in line-break warnings.
constexpr std::uint64_t kHeader = 0;

// A dBASE date YYYYMMDD is written YY.MM.DD.
constexpr std::size_t kDateLength = 8;

// The longest section: its keys and line ends, the number's two parts at a field's
// most, three dates and the longest payment word.
constexpr std::string_view kHeaderKeys =
    "[Naglowek]\r\nNr=/\r\nDataWyst=\r\nDataSprzed=\r\nPlatnosc=\r\nTermin=\r\n";
constexpr std::size_t kMaxHeaderLength =
    kHeaderKeys.size() + 2 * table::MAX_FIELD_TEXT + 3 * kDateLength + 7;
static_assert(kMaxHeaderLength <= kOutputBufferSize, "the header must fit the output buffer");

// The payment word for the first byte of the payment method; empty for any other.
std::string_view payment_word(std::string_view method) {
  if (method.empty()) return {};
  switch (method.front()) {
    case 'C':
      return "czek";
    case 'G':
      return "gotowka";
    case 'P':
      return "przelew";
    default:
      return {};
  }
}

}  // namespace

void write_header_section(InvoiceOutput& output, std::span<const table::FieldDescriptor> fields,
                          table::RecordChunk record) {
  char* out = reserve(output, kMaxHeaderLength);
  // A field's text, with a warning when the table lacks the field.
  const auto text = [&](std::string_view name) {
    const table::FieldLocation field = table::locate_field(fields, name);
    if (field.offset < 0) warn_missing_field(name, kInvoiceTableName);
    return table::field_string(record, field, table::MAX_FIELD_TEXT);
  };
  // A value, with a warning when a line break in it had to become a space.
  const auto append_text = [&](std::string_view name, std::string_view value) {
    const AppendedValue appended = append_value(out, value);
    if (appended.line_break_replaced) warn_line_break(name, kHeader);
    out = appended.end;
  };
  // Bytes 2 to 7 of the date's text, read as if the text were filled out with spaces
  // to eight bytes, so that a blank, short or missing date shows spaces rather than
  // leftovers of another field.
  const auto append_date = [&](std::string_view name) {
    const std::string_view date = text(name);
    const auto byte = [date](std::size_t index) { return index < date.size() ? date[index] : ' '; };
    const char digits[kDateLength] = {byte(2), byte(3), '.',     byte(4),
                                      byte(5), '.',     byte(6), byte(7)};
    append_text(name, {digits, kDateLength});
  };

  out = append(out, "[Naglowek]\r\nNr=");
  append_text("NR_WEWN", text("NR_WEWN"));
  out = append(out, "/");
  append_text("NR_WEWN_R", text("NR_WEWN_R"));
  out = append(out, "\r\nDataWyst=");
  append_date("DATA");
  out = append(out, "\r\nDataSprzed=");
  append_date("DAT_S");
  out = append(out, "\r\nPlatnosc=");
  out = append(out, payment_word(text("SPOS_ZAPL")));
  out = append(out, "\r\nTermin=");
  append_date("TERMIN");
  out = append(out, kLineEnd);
  advance_to(output, out);
}

}  // namespace invoice_export
