// The [Naglowek] section: invoice number, dates and payment method.
#include "invoice/header_section.hpp"

#include <algorithm>
#include <array>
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

// The payment word for each first byte of the payment method; no other byte gives one.
struct Payment {
  char letter;
  std::string_view word;
};
constexpr Payment kPayments[] = {{'C', "czek"}, {'G', "gotowka"}, {'P', "przelew"}};

// The payment word for the first byte of the payment method; empty for any other.
std::string_view payment_word(std::string_view method) {
  for (const Payment& payment : kPayments) {
    if (!method.empty() && method.front() == payment.letter) return payment.word;
  }
  return {};
}

// What a line of the section writes after its key.
enum class Value : std::uint8_t {
  text,     // the field's text as stored
  date,     // bytes 2 to 7 of the field's text, as YY.MM.DD
  payment,  // the payment word for the first byte of the field's text
  end,      // nothing: the key ends the section
};

struct Line {
  Key key;
  Value value;
  std::string_view field = {};  // in the invoice table
};

// The section, line by line: the key that comes before each value, with the line end
// of the line before it.
constexpr Line kLines[] = {
    {key("[Naglowek]\r\nNr="), Value::text, "NR_WEWN"},
    {key("/"), Value::text, "NR_WEWN_R"},
    {key("\r\nDataWyst="), Value::date, "DATA"},
    {key("\r\nDataSprzed="), Value::date, "DAT_S"},
    {key("\r\nPlatnosc="), Value::payment, "SPOS_ZAPL"},
    {key("\r\nTermin="), Value::date, "TERMIN"},
    {key("\r\n"), Value::end},
};

// The number's two lines, whose values --info shows joined by the second one's key.
constexpr std::size_t kNumber = 0;
constexpr std::size_t kNumberYear = 1;

// The most a line's value may take: a text at a field's most, every byte perhaps
// converted into several; a date likewise; the longest payment word.
constexpr std::size_t most_of(Value value) {
  switch (value) {
    case Value::text:
      return table::kMaxFieldText * text::kMaxBytesPerByte;
    case Value::date:
      return kDateLength * text::kMaxBytesPerByte;
    case Value::payment:
      return std::max_element(
                 std::begin(kPayments), std::end(kPayments),
                 [](const Payment& a, const Payment& b) { return a.word.size() < b.word.size(); })
          ->word.size();
    case Value::end:
      break;
  }
  return 0;
}

// The longest section, from its lines: what it reserves in the invoice's buffer.
constexpr std::size_t kMaxHeaderLength = [] {
  std::size_t length = kKeyRoom;
  for (const Line& line : kLines) length += line.key.size + most_of(line.value);
  return length;
}();
static_assert(kMaxHeaderLength <= kFirstBufferSize, "the header must fit the invoice's buffer");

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

// The field's text in the record, up to its first NUL; empty, with a warning, for a
// field the table lacks.
std::string_view field_text(report::Diagnostics& diagnostics,
                            std::span<const table::FieldDescriptor> fields,
                            table::RecordChunk record, std::string_view field_name) {
  const table::FieldSpan span =
      locate_field(diagnostics, fields, record.size(), field_name, kInvoiceTableName);
  const std::string_view bytes = table::span_bytes(record, span);
  return bytes.substr(0, bytes.find('\0'));
}

// Bytes 2 to 7 of the date's text, read as if the text were filled out with spaces to
// eight bytes, so that a blank, short or missing date shows spaces rather than
// leftovers of another field: YY.MM.DD.
std::array<char, kDateLength> date_as_written(std::string_view date) {
  const auto byte = [date](std::size_t index) { return index < date.size() ? date[index] : ' '; };
  return {byte(2), byte(3), '.', byte(4), byte(5), '.', byte(6), byte(7)};
}

}  // namespace

bool write_header_section(InvoiceBuffer& buffer, report::Diagnostics& diagnostics,
                          const ValueRules& rules, std::span<const table::FieldDescriptor> fields,
                          table::RecordChunk record) {
  char* out = buffer.reserve(kMaxHeaderLength);
  for (const Line& line : kLines) {
    out = append_key(out, line.key);
    if (line.value == Value::end) break;
    const std::string_view text = field_text(diagnostics, fields, record, line.field);
    std::string_view value = text;
    std::array<char, kDateLength> date{};
    switch (line.value) {
      case Value::date:
        date = date_as_written(text);
        value = {date.data(), date.size()};
        if (rules.check_tables && !std::all_of(date.begin(), date.end(),
                                               [](char c) { return c == '.' || is_digit(c); })) {
          report::warn_not_a_date(diagnostics, line.field, value);
        }
        break;
      case Value::payment:
        if (rules.check_tables) check_payment(diagnostics, text);
        out = append(out, payment_word(text));
        continue;
      case Value::text:
      case Value::end:
        break;
    }
    out = append_table_value(out, value, rules, diagnostics, line.field, kHeader);
    if (out == nullptr) return false;
  }
  buffer.advance_to(out);
  return true;
}

std::string invoice_number(std::span<const table::FieldDescriptor> fields,
                           table::RecordChunk record) {
  report::Diagnostics quiet;
  quiet.warnings_shown = false;
  std::string number;
  for (const std::size_t line : {kNumber, kNumberYear}) {
    if (line == kNumberYear) number.append(kLines[line].key.bytes, kLines[line].key.size);
    const std::string_view text = field_text(quiet, fields, record, kLines[line].field);
    const std::size_t at = number.size();
    number += text;
    // As the file has it: a line break in a value is a space there.
    std::replace_if(
        number.begin() + static_cast<std::ptrdiff_t>(at), number.end(),
        [](char c) { return c == '\r' || c == '\n'; }, ' ');
  }
  return number;
}

}  // namespace invoice
