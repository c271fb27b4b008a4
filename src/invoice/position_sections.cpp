// The [PozN] sections, one per invoice line.
#include "invoice/position_sections.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <utility>

#include "invoice/invoice_format.hpp"
#include "invoice/table_names.hpp"
#include "invoice/unit_price.hpp"
#include "table/field_access.hpp"
#include "table/number_text.hpp"

namespace invoice {
namespace {

// What a line of the section writes after its key.
enum class Value : std::uint8_t {
  number,      // the position's number
  text,        // the field's text as stored
  unit_price,  // the field's number divided by another field's, with four decimals
  vat_rate,    // the field's number truncated to an integer
  end,         // nothing: the key ends the section
};

enum class From : std::uint8_t { positions, goods };

struct Line {
  Key key;
  Value value;
  From from = From::positions;
  std::string_view field = {};
  std::string_view divided_by = {};  // unit_price: the field of another line, in the same table
};

// The section, line by line: the key that comes before each value, with the line end
// of the line before it. The k-th positions record goes with the k-th goods record.
constexpr Line kLines[] = {
    {key("[Poz"), Value::number},
    {key("]\r\nNazwa="), Value::text, From::goods, "TOWAR"},
    {key("\r\nSymbol="), Value::text, From::goods, "KOD_KRESKI"},
    {key("\r\nJedn="), Value::text, From::goods, "JM"},
    {key("\r\nIlosc="), Value::text, From::positions, "ILOSC"},
    {key("\r\nCenaNetto="), Value::unit_price, From::positions, "WART_ZL", "ILOSC"},
    {key("\r\nVat="), Value::vat_rate, From::goods, "PODA_OBRO"},
    {key(" %\r\nPKWIU="), Value::text, From::goods, "NAZWISKO"},
    {key("\r\n"), Value::end},
};
static_assert(std::size(kLines) == kPositionLineCount);

// The line that reads field.
constexpr std::size_t line_of(std::string_view field) {
  for (std::size_t line = 0; line < std::size(kLines); ++line) {
    if (kLines[line].field == field) return line;
  }
  std::abort();  // no constant: a field no line reads does not compile
}

// For each unit_price line, the line of the field it is divided by.
constexpr auto kDivisorLines = [] {
  std::array<std::size_t, std::size(kLines)> lines{};
  for (std::size_t line = 0; line < std::size(kLines); ++line) {
    if (kLines[line].value == Value::unit_price) lines[line] = line_of(kLines[line].divided_by);
  }
  return lines;
}();

constexpr std::size_t kMaxNumberLength = 20;  // 18446744073709551615
constexpr std::size_t kMaxRateLength = 11;    // -2147483648

// The most a line's value may take: a text at a field's most, every byte perhaps
// converted into several; the longest price; a 64-bit number; a 32-bit rate.
constexpr std::size_t most_of(Value value) {
  switch (value) {
    case Value::number:
      return kMaxNumberLength;
    case Value::text:
      return table::kMaxFieldText * text::kMaxBytesPerByte;
    case Value::unit_price:
      return kMaxUnitPriceLength;
    case Value::vat_rate:
      return kMaxRateLength;
    case Value::end:
      break;
  }
  return 0;
}

// The longest section, from its lines: what it reserves in the invoice's buffer.
constexpr std::size_t kMaxSectionLength = [] {
  std::size_t length = kKeyRoom;
  for (const Line& line : kLines) length += line.key.size + most_of(line.value);
  return length;
}();
static_assert(kMaxSectionLength <= kFirstBufferSize, "a section must fit the invoice's buffer");

const char* table_name(From from) {
  return from == From::goods ? kGoodsTableName : kPositionsTableName;
}

// One section being written, its texts copied as stored (converting false) or
// converted by rules.conversion. Each line is written by line<I>, unrolled from the
// table of lines at compile time.
template <bool converting>
struct Section {
  char* out = nullptr;
  report::Diagnostics& diagnostics;
  const ValueRules& rules;
  std::uint64_t number = 0;
  const PositionFields& fields;
  table::RecordChunk position;
  table::RecordChunk goods;

  template <std::size_t I>
  std::string_view bytes() const {
    return table::span_bytes(kLines[I].from == From::goods ? goods : position, fields.of_line[I]);
  }

  // A number field that holds more than a number is read as far as the number goes;
  // with the checks, a warning names what was read.
  template <std::size_t I>
  void check_number(table::NumberText read, double shown) {
    if (read.whole || !rules.check_tables) return;
    const std::string_view text = bytes<I>();
    report::warn_not_a_number(diagnostics, kLines[I].field, number, text.substr(0, text.find('\0')),
                              shown);
  }

  template <std::size_t I>
  bool line() {
    constexpr Line kLine = kLines[I];
    out = append_key(out, kLine.key);
    if constexpr (kLine.value == Value::number) {
      out = std::to_chars(out, out + kMaxNumberLength, number).ptr;
    } else if constexpr (kLine.value == Value::text) {
      out =
          append_table_value<converting>(out, bytes<I>(), rules, diagnostics, kLine.field, number);
      return out != nullptr;
    } else if constexpr (kLine.value == Value::unit_price) {
      // No guard against a zero quantity: the price then reads 1.#INF, -1.#INF or
      // -1.#IND, which the importing side knows. A warning says where. A field the
      // table lacks has an empty span, which reads as 0, as its number does.
      constexpr std::size_t kDivisor = kDivisorLines[I];
      const table::NumberText value = table::read_number_text(bytes<I>());
      const table::NumberText divisor = table::read_number_text(bytes<kDivisor>());
      check_number<kDivisor>(divisor, divisor.value);
      check_number<I>(value, value.value);
      if (divisor.value == 0.0) report::warn_zero_quantity(diagnostics, number);
      out = write_unit_price(value.value / divisor.value, out);
    } else if constexpr (kLine.value == Value::vat_rate) {
      const table::NumberText read = table::read_number_text(bytes<I>());
      const std::int32_t rate = table::truncate_to_long(read.value);
      check_number<I>(read, rate);
      out = std::to_chars(out, out + kMaxRateLength, rate).ptr;
    }
    return true;
  }

  template <std::size_t... I>
  bool lines(std::index_sequence<I...> /*each line*/) {
    return (line<I>() && ...);
  }
};

template <bool converting>
bool write_section(InvoiceBuffer& buffer, report::Diagnostics& diagnostics, const ValueRules& rules,
                   std::uint64_t number, const PositionFields& fields, table::RecordChunk position,
                   table::RecordChunk goods) {
  Section<converting> section{
      buffer.reserve(kMaxSectionLength), diagnostics, rules, number, fields, position, goods};
  if (!section.lines(std::make_index_sequence<std::size(kLines)>{})) return false;
  buffer.advance_to(section.out);
  return true;
}

}  // namespace

PositionFields locate_position_fields(report::Diagnostics& diagnostics,
                                      const table::TableFile& positions,
                                      const table::TableFile& goods) {
  PositionFields fields;
  for (std::size_t line = 0; line < std::size(kLines); ++line) {
    if (kLines[line].field.empty()) continue;
    const table::TableFile& table = kLines[line].from == From::goods ? goods : positions;
    fields.of_line[line] =
        locate_field(diagnostics, table::table_fields(table), table.header.record_length,
                     kLines[line].field, table_name(kLines[line].from));
  }
  return fields;
}

bool write_position_section(InvoiceBuffer& buffer, report::Diagnostics& diagnostics,
                            const ValueRules& rules, std::uint64_t number,
                            const PositionFields& fields, table::RecordChunk position,
                            table::RecordChunk goods) {
  return rules.conversion == nullptr
             ? write_section<false>(buffer, diagnostics, rules, number, fields, position, goods)
             : write_section<true>(buffer, diagnostics, rules, number, fields, position, goods);
}

}  // namespace invoice
