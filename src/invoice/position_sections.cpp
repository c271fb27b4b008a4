// The [PozN] sections, one per invoice line.
#include "invoice/position_sections.hpp"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "invoice/invoice_format.hpp"
#include "invoice/table_names.hpp"
#include "invoice/unit_price.hpp"
#include "table/field_access.hpp"
#include "table/number_text.hpp"

namespace invoice {
namespace {

// The longest section: its keys and line ends, five texts of at most a field's bytes
// (each perhaps converted into several), the longest price, a 20-digit number and a
// 32-bit rate.
constexpr std::string_view kSectionKeys =
    "[Poz]\r\nNazwa=\r\nSymbol=\r\nJedn=\r\nIlosc=\r\nCenaNetto=\r\nVat= %\r\nPKWIU=\r\n";
constexpr std::size_t kMaxRateLength = 11;    // -2147483648
constexpr std::size_t kMaxNumberLength = 20;  // 18446744073709551615
constexpr std::size_t kMaxSectionLength = kSectionKeys.size() +
                                          5 * table::kMaxFieldText * text::kMaxBytesPerByte +
                                          kMaxUnitPriceLength + kMaxNumberLength + kMaxRateLength;
static_assert(kMaxSectionLength <= kFirstBufferSize, "a section must fit the output buffer");

// Looks a field up once for the whole table, and warns once if the table lacks it.
table::FieldLocation locate(report::Diagnostics& diagnostics,
                            std::span<const table::FieldDescriptor> fields, std::string_view name,
                            std::string_view table_name) {
  const table::FieldLocation field = table::locate_field(fields, name);
  if (field.offset < 0) report::warn_missing_field(diagnostics, name, table_name);
  return field;
}

}  // namespace

PositionFields locate_position_fields(report::Diagnostics& diagnostics,
                                      const table::TableFile& positions,
                                      const table::TableFile& goods) {
  const auto goods_fields = table::table_fields(goods);
  const auto positions_fields = table::table_fields(positions);
  const auto text = [](table::FieldLocation field, const table::TableFile& table) {
    return table::field_span(field, table.header.record_length, table::kMaxFieldText);
  };
  const table::FieldLocation quantity =
      locate(diagnostics, positions_fields, "ILOSC", kPositionsTableName);
  return {
      .name = text(locate(diagnostics, goods_fields, "TOWAR", kGoodsTableName), goods),
      .barcode = text(locate(diagnostics, goods_fields, "KOD_KRESKI", kGoodsTableName), goods),
      .unit = text(locate(diagnostics, goods_fields, "JM", kGoodsTableName), goods),
      .classification = text(locate(diagnostics, goods_fields, "NAZWISKO", kGoodsTableName), goods),
      .quantity = text(quantity, positions),
      .line_value =
          text(locate(diagnostics, positions_fields, "WART_ZL", kPositionsTableName), positions),
      .vat_rate = text(locate(diagnostics, goods_fields, "PODA_OBRO", kGoodsTableName), goods),
  };
}

namespace {

// The section, its texts copied as stored (converting false) or converted by
// rules.conversion.
template <bool converting>
bool write_section(InvoiceOutput& output, report::Diagnostics& diagnostics, const ValueRules& rules,
                   std::uint64_t number, const PositionFields& fields, table::RecordChunk position,
                   table::RecordChunk goods) {
  char* out = reserve(output, kMaxSectionLength);
  const auto append_text = [&](std::span<const char> record, table::FieldSpan field,
                               std::string_view field_name) {
    out = append_table_value<converting>(out, table::span_bytes(record, field), rules, diagnostics,
                                         field_name, number);
    return out != nullptr;
  };
  // A number field that holds more than a number is read as far as the number goes;
  // with the checks, a warning names what was read.
  const auto check_number = [&](std::span<const char> record, table::FieldSpan field,
                                std::string_view field_name, table::NumberText read, double shown) {
    if (read.whole || !rules.check) return;
    const std::string_view bytes = table::span_bytes(record, field);
    report::warn_not_a_number(diagnostics, field_name, number, bytes.substr(0, bytes.find('\0')),
                              shown);
  };

  // Each line end goes out together with the key of the next line.
  out = append(out, "[Poz");
  out = std::to_chars(out, out + kMaxNumberLength, number).ptr;
  out = append(out, "]\r\nNazwa=");
  if (!append_text(goods, fields.name, "TOWAR")) return false;
  out = append(out, "\r\nSymbol=");
  if (!append_text(goods, fields.barcode, "KOD_KRESKI")) return false;
  out = append(out, "\r\nJedn=");
  if (!append_text(goods, fields.unit, "JM")) return false;
  out = append(out, "\r\nIlosc=");
  if (!append_text(position, fields.quantity, "ILOSC")) return false;

  // No guard against a zero quantity: the price then reads 1.#INF, -1.#INF or -1.#IND,
  // which the importing side knows. A warning says where.
  // A field the table lacks has an empty span, which reads as 0, as its number does.
  const table::NumberText line_value =
      table::read_number_text(table::span_bytes(position, fields.line_value));
  const table::NumberText quantity =
      table::read_number_text(table::span_bytes(position, fields.quantity));
  check_number(position, fields.quantity, "ILOSC", quantity, quantity.value);
  check_number(position, fields.line_value, "WART_ZL", line_value, line_value.value);
  if (quantity.value == 0.0) report::warn_zero_quantity(diagnostics, number);
  out = append(out, "\r\nCenaNetto=");
  out = write_unit_price(line_value.value / quantity.value, out);
  out = append(out, "\r\nVat=");
  const table::NumberText vat_rate =
      table::read_number_text(table::span_bytes(goods, fields.vat_rate));
  const std::int32_t rate = table::truncate_to_long(vat_rate.value);
  check_number(goods, fields.vat_rate, "PODA_OBRO", vat_rate, rate);
  out = std::to_chars(out, out + kMaxRateLength, rate).ptr;
  out = append(out, " %\r\nPKWIU=");
  if (!append_text(goods, fields.classification, "NAZWISKO")) return false;
  out = append(out, kLineEnd);
  advance_to(output, out);
  return true;
}

}  // namespace

bool write_position_section(InvoiceOutput& output, report::Diagnostics& diagnostics,
                            const ValueRules& rules, std::uint64_t number,
                            const PositionFields& fields, table::RecordChunk position,
                            table::RecordChunk goods) {
  return rules.conversion == nullptr
             ? write_section<false>(output, diagnostics, rules, number, fields, position, goods)
             : write_section<true>(output, diagnostics, rules, number, fields, position, goods);
}

}  // namespace invoice
