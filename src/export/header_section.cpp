// The [Naglowek] section: invoice number, dates and payment method.
#include "export/header_section.hpp"

#include <string_view>

#include "export/console.hpp"
#include "export/input_table.hpp"
#include "table/field_access.hpp"

namespace invoice_export {
namespace {

// A header value read from the invoice table's first record.
struct HeaderValue {
  std::string_view field_name;
  std::string_view text;
};

// Position number of the header section in line-break warnings.
constexpr std::uint64_t kHeader = 0;

void put_header_value(InvoiceOutput& output, const HeaderValue& value) {
  if (put_value(output, value.text)) warn_line_break(value.field_name, kHeader);
}

// A dBASE date YYYYMMDD is written YY.MM.DD: bytes 2 to 7 of the field's text, read as
// if the text were filled out with spaces to eight bytes, so that a blank, short or
// missing date shows spaces rather than leftovers of another field.
void put_date_line(InvoiceOutput& output, std::string_view key, const HeaderValue& date) {
  const std::string_view text = date.text;
  const auto byte = [text](std::size_t index) { return index < text.size() ? text[index] : ' '; };
  const char digits[] = {byte(2), byte(3), '.', byte(4), byte(5), '.', byte(6), byte(7)};
  put(output, key);
  put_header_value(output, {date.field_name, {digits, sizeof digits}});
  put(output, kLineEnd);
}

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

void write_header_section(InvoiceOutput& output, const table::TableFile& invoice,
                          std::span<const char> record) {
  const auto fields = table::table_fields(invoice);
  const auto value = [&](std::string_view name) -> HeaderValue {
    const table::FieldLocation field = table::locate_field(fields, name);
    if (field.offset < 0) warn_missing_field(name, kInvoiceTableName);
    return {name, table::field_string(record, field, table::MAX_FIELD_TEXT)};
  };

  put_line(output, "[Naglowek]");
  put(output, "Nr=");
  put_header_value(output, value("NR_WEWN"));
  put(output, "/");
  put_header_value(output, value("NR_WEWN_R"));
  put(output, kLineEnd);
  put_date_line(output, "DataWyst=", value("DATA"));
  put_date_line(output, "DataSprzed=", value("DAT_S"));
  put(output, "Platnosc=");
  put_line(output, payment_word(value("SPOS_ZAPL").text));
  put_date_line(output, "Termin=", value("TERMIN"));
}

}  // namespace invoice_export
