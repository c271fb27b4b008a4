// The [Naglowek] section: invoice number, dates and payment method.
#include "invoice/header_section.hpp"

#include <algorithm>
#include <string_view>

#include "invoice/invoice_format.hpp"
#include "invoice/table_names.hpp"
#include "table/field_access.hpp"

namespace invoice {
namespace {

// Position number of the header section in line-break warnings.
constexpr std::uint64_t kHeader = 0;

// A dBASE date YYYYMMDD is written YY.MM.DD.
constexpr std::size_t kDateLength = 8;

// The longest section: its keys and line ends, the number's two parts at a field's
// most, three dates and the longest payment word; every byte taken from the table
// perhaps converted into several.
constexpr std::string_view kHeaderKeys =
    "[Naglowek]\r\nNr=/\r\nDataWyst=\r\nDataSprzed=\r\nPlatnosc=\r\nTermin=\r\n";
constexpr std::size_t kMaxHeaderLength =
    kHeaderKeys.size() + (2 * table::kMaxFieldText + 3 * kDateLength) * text::kMaxBytesPerByte + 7;
static_assert(kMaxHeaderLength <= kFirstBufferSize, "the header must fit the output buffer");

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

// Warns of a payment method that gives no payment word.
void check_payment(report::Diagnostics& diagnostics, std::string_view method) {
  if (!payment_word(method).empty()) return;
  const char first = method.empty() ? ' ' : method.front();
  if (first == 'c' || first == 'g' || first == 'p') {
    const char upper[] = {static_cast<char>(first - 'a' + 'A')};
    report::warn_lower_case_payment(diagnostics, first, payment_word({upper, 1}));
  } else {
    report::warn_unknown_payment(diagnostics, method);
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool write_header_section(InvoiceOutput& output, report::Diagnostics& diagnostics,
                          const ValueRules& rules, std::span<const table::FieldDescriptor> fields,
                          table::RecordChunk record) {
  char* out = reserve(output, kMaxHeaderLength);
  // A field's text, with a warning when the table lacks the field.
  const auto text = [&](std::string_view name) {
    const table::FieldLocation field = table::locate_field(fields, name);
    if (field.offset < 0) report::warn_missing_field(diagnostics, name, kInvoiceTableName);
    return table::field_string(record, field, table::kMaxFieldText);
  };
  const auto append_text = [&](std::string_view name, std::string_view value) {
    out = append_table_value(out, value, rules, diagnostics, name, kHeader);
    return out != nullptr;
  };
  // Bytes 2 to 7 of the date's text, read as if the text were filled out with spaces
  // to eight bytes, so that a blank, short or missing date shows spaces rather than
  // leftovers of another field.
  const auto append_date = [&](std::string_view name) {
    const std::string_view date = text(name);
    const auto byte = [date](std::size_t index) { return index < date.size() ? date[index] : ' '; };
    const char digits[kDateLength] = {byte(2), byte(3), '.',     byte(4),
                                      byte(5), '.',     byte(6), byte(7)};
    const std::string_view written(digits, kDateLength);
    if (rules.check && !std::all_of(written.begin(), written.end(),
                                    [](char c) { return c == '.' || is_digit(c); })) {
      report::warn_not_a_date(diagnostics, name, written);
    }
    return append_text(name, written);
  };

  out = append(out, "[Naglowek]\r\nNr=");
  if (!append_text("NR_WEWN", text("NR_WEWN"))) return false;
  out = append(out, "/");
  if (!append_text("NR_WEWN_R", text("NR_WEWN_R"))) return false;
  out = append(out, "\r\nDataWyst=");
  if (!append_date("DATA")) return false;
  out = append(out, "\r\nDataSprzed=");
  if (!append_date("DAT_S")) return false;
  out = append(out, "\r\nPlatnosc=");
  const std::string_view method = text("SPOS_ZAPL");
  if (rules.check) check_payment(diagnostics, method);
  out = append(out, payment_word(method));
  out = append(out, "\r\nTermin=");
  if (!append_date("TERMIN")) return false;
  out = append(out, kLineEnd);
  advance_to(output, out);
  return true;
}

}  // namespace invoice
