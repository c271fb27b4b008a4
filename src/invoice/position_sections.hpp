// The [PozN] sections, one per invoice line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "invoice/invoice_buffer.hpp"
#include "invoice/invoice_format.hpp"
#include "table/field_access.hpp"
#include "table/table_file.hpp"

namespace invoice {

// How many lines a position's section has (position_sections.cpp lists them).
constexpr std::size_t kPositionLineCount = 9;

// Where the field of each line of a position's section lies in its record (the
// positions or the goods table's). Every record of a table has the same layout and
// length, so the names are looked up, and the texts' bytes placed, once per table
// rather than once per record.
struct PositionFields {
  std::array<table::FieldSpan, kPositionLineCount> of_line;
};

// Looks the fields up in the positions and goods tables' descriptors, and warns once
// of each field a table lacks.
PositionFields locate_position_fields(report::Diagnostics& diagnostics,
                                      const table::TableFile& positions,
                                      const table::TableFile& goods);

// Writes the section of position number (counted from 1) from its positions record
// and its goods record, its values by rules. Warns of a zero quantity, of line breaks
// in values and (when rules check the tables) of a number field that holds more than a
// number. False, with a message, when a value cannot be converted.
bool write_position_section(InvoiceBuffer& buffer, report::Diagnostics& diagnostics,
                            const ValueRules& rules, std::uint64_t number,
                            const PositionFields& fields, table::RecordChunk position,
                            table::RecordChunk goods);

}  // namespace invoice
