// The [PozN] sections, one per invoice line.
#include "export/position_sections.hpp"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "export/console.hpp"
#include "export/input_table.hpp"
#include "export/unit_price.hpp"
#include "table/field_access.hpp"

namespace invoice_export {
namespace {

// Where the fields of a position lie. Every record of a table has the same layout,
// so the names are looked up once per table rather than once per record.
struct PositionFields {
  table::FieldLocation name;            // goods TOWAR
  table::FieldLocation barcode;         // goods KOD_KRESKI
  table::FieldLocation unit;            // goods JM
  table::FieldLocation vat_rate;        // goods PODA_OBRO
  table::FieldLocation classification;  // goods NAZWISKO
  table::FieldLocation quantity;        // positions ILOSC
  table::FieldLocation line_value;      // positions WART_ZL
};

// Looks a field up once for the whole table, and warns once if the table lacks it.
table::FieldLocation locate(std::span<const table::FieldDescriptor> fields, std::string_view name,
                            std::string_view table_name) {
  const table::FieldLocation field = table::locate_field(fields, name);
  if (field.offset < 0) warn_missing_field(name, table_name);
  return field;
}

PositionFields locate_position_fields(const table::TableFile& positions,
                                      const table::TableFile& goods) {
  const auto goods_fields = table::table_fields(goods);
  const auto positions_fields = table::table_fields(positions);
  return {
      .name = locate(goods_fields, "TOWAR", kGoodsTableName),
      .barcode = locate(goods_fields, "KOD_KRESKI", kGoodsTableName),
      .unit = locate(goods_fields, "JM", kGoodsTableName),
      .vat_rate = locate(goods_fields, "PODA_OBRO", kGoodsTableName),
      .classification = locate(goods_fields, "NAZWISKO", kGoodsTableName),
      .quantity = locate(positions_fields, "ILOSC", kPositionsTableName),
      .line_value = locate(positions_fields, "WART_ZL", kPositionsTableName),
  };
}

// The section number as decimal digits, most significant first, counted up in place
// rather than converted anew for every position. 20 places hold any 64-bit count.
struct SectionNumber {
  std::uint64_t value = 1;
  char digits[20] = {'1'};
  std::size_t length = 1;
};

void count_up(SectionNumber& number) {
  ++number.value;
  for (std::size_t i = number.length; i-- > 0;) {
    if (number.digits[i] != '9') {
      ++number.digits[i];
      return;
    }
    number.digits[i] = '0';
  }
  number.digits[0] = '1';  // all nines gave all zeros: one place more
  number.digits[number.length++] = '0';
}

// The longest section: its keys and line ends, five texts of at most a field's bytes,
// the longest price, a 20-digit number and a 32-bit rate.
constexpr std::string_view kSectionKeys =
    "[Poz]\r\nNazwa=\r\nSymbol=\r\nJedn=\r\nIlosc=\r\nCenaNetto=\r\nVat= %\r\nPKWIU=\r\n";
constexpr std::size_t kMaxRateLength = 11;  // -2147483648
constexpr std::size_t kMaxSectionLength =
    kSectionKeys.size() + 5 * table::MAX_FIELD_TEXT + kMaxUnitPriceLength + 20 + kMaxRateLength;
static_assert(kMaxSectionLength <= kFirstWriteSize, "a section must fit the output buffer");

void write_position_section(InvoiceOutput& output, const SectionNumber& number,
                            const PositionFields& fields, std::span<const char> position,
                            std::span<const char> goods) {
  char* out = reserve(output, kMaxSectionLength);
  // A text value, with a warning when a line break in it had to become a space.
  const auto append_text = [&](std::span<const char> record, table::FieldLocation field,
                               std::string_view field_name) {
    const AppendedValue appended =
        append_value(out, table::field_bytes(record, field, table::MAX_FIELD_TEXT));
    if (appended.line_break_replaced) warn_line_break(field_name, number.value);
    out = appended.end;
  };

  // Each line end goes out together with the key of the next line.
  out = append(out, "[Poz");
  out = append(out, {number.digits, number.length});
  out = append(out, "]\r\nNazwa=");
  append_text(goods, fields.name, "TOWAR");
  out = append(out, "\r\nSymbol=");
  append_text(goods, fields.barcode, "KOD_KRESKI");
  out = append(out, "\r\nJedn=");
  append_text(goods, fields.unit, "JM");
  out = append(out, "\r\nIlosc=");
  append_text(position, fields.quantity, "ILOSC");

  // No guard against a zero quantity: the price then reads 1.#INF, -1.#INF or -1.#IND,
  // which the importing side knows. A warning says where.
  const double line_value = table::field_real(position, fields.line_value, 1);
  const double quantity = table::field_real(position, fields.quantity, 1);
  if (quantity == 0.0) warn_zero_quantity(number.value);
  out = append(out, "\r\nCenaNetto=");
  out = write_unit_price(line_value / quantity, out);
  out = append(out, "\r\nVat=");
  out = std::to_chars(out, out + kMaxRateLength, table::field_long(goods, fields.vat_rate, 1)).ptr;
  out = append(out, " %\r\nPKWIU=");
  append_text(goods, fields.classification, "NAZWISKO");
  out = append(out, kLineEnd);
  advance_to(output, out);
}

}  // namespace

bool write_position_sections(InvoiceOutput& output) {
  if (output.error) return false;
  InputTable positions;
  if (!open_input_table(positions, kPositionsTableName, output)) return false;
  InputTable goods;
  if (!open_input_table(goods, kGoodsTableName, output)) return false;

  // Only the positions table's count is consulted; the goods table just has to keep
  // up with it.
  const std::uint32_t position_count = positions.file.header.record_count;
  const PositionFields fields = locate_position_fields(positions.file, goods.file);
  SectionNumber number;
  for (std::uint32_t index = 0; index < position_count; ++index, count_up(number)) {
    if (output.error) return false;
    if (!read_input_record(positions, kTableIncomplete)) return false;
    if (!read_input_record(goods, kTableIncomplete)) return false;
    write_position_section(output, number, fields, positions.chunk, goods.chunk);
  }
  return !output.error;
}

}  // namespace invoice_export
