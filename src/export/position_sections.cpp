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

void put_decimal(InvoiceOutput& output, std::int64_t number) {
  char digits[24];
  auto* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  put(output, {digits, static_cast<std::size_t>(end - digits)});
}

void write_position_section(InvoiceOutput& output, std::uint64_t number,
                            const PositionFields& fields, std::span<const char> position,
                            std::span<const char> goods) {
  // A text value, with a warning when a line break in it had to become a space.
  const auto put_text = [&](std::span<const char> record, table::FieldLocation field,
                            std::string_view field_name) {
    if (put_value(output, table::field_bytes(record, field, table::MAX_FIELD_TEXT))) {
      warn_line_break(field_name, number);
    }
  };

  // Each line end goes out together with the key of the next line.
  put(output, "[Poz");
  put_decimal(output, static_cast<std::int64_t>(number));
  put(output, "]\r\nNazwa=");
  put_text(goods, fields.name, "TOWAR");
  put(output, "\r\nSymbol=");
  put_text(goods, fields.barcode, "KOD_KRESKI");
  put(output, "\r\nJedn=");
  put_text(goods, fields.unit, "JM");
  put(output, "\r\nIlosc=");
  put_text(position, fields.quantity, "ILOSC");

  // No guard against a zero quantity: the price then reads 1.#INF, -1.#INF or -1.#IND,
  // which the importing side knows. A warning says where.
  const double line_value = table::field_real(position, fields.line_value, 1);
  const double quantity = table::field_real(position, fields.quantity, 1);
  if (quantity == 0.0) warn_zero_quantity(number);
  UnitPriceBuffer price;
  put(output, "\r\nCenaNetto=");
  put(output, format_unit_price(line_value / quantity, price));
  put(output, "\r\nVat=");
  put_decimal(output, table::field_long(goods, fields.vat_rate, 1));
  put(output, " %\r\nPKWIU=");
  put_text(goods, fields.classification, "NAZWISKO");
  put(output, kLineEnd);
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
  for (std::uint32_t index = 0; index < position_count; ++index) {
    if (output.error) return false;
    if (!read_input_record(positions, kTableIncomplete)) return false;
    if (!read_input_record(goods, kTableIncomplete)) return false;
    write_position_section(output, std::uint64_t{index} + 1, fields,
                           table::record_view(positions.chunk), table::record_view(goods.chunk));
  }
  return !output.error;
}

}  // namespace invoice_export
