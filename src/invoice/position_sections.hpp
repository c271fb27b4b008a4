// The [PozN] sections, one per invoice line.
#pragma once

#include <cstdint>
#include <span>

#include "invoice/invoice_format.hpp"
#include "invoice/invoice_output.hpp"
#include "table/field_access.hpp"
#include "table/table_file.hpp"

namespace invoice {

// Where the fields of a position lie. Every record of a table has the same layout and
// length, so the names are looked up, and the texts' bytes placed, once per table
// rather than once per record.
struct PositionFields {
  table::FieldSpan name;            // goods TOWAR
  table::FieldSpan barcode;         // goods KOD_KRESKI
  table::FieldSpan unit;            // goods JM
  table::FieldSpan classification;  // goods NAZWISKO
  table::FieldSpan quantity;        // positions ILOSC, copied as stored and read as a number
  table::FieldSpan line_value;      // positions WART_ZL
  table::FieldSpan vat_rate;        // goods PODA_OBRO
};

// Looks the fields up in the positions and goods tables' descriptors, and warns once
// of each field a table lacks.
PositionFields locate_position_fields(report::Diagnostics& diagnostics,
                                      const table::TableFile& positions,
                                      const table::TableFile& goods);

// Writes the section of position number (counted from 1) from its positions record
// and its goods record, its values by rules. Warns of a zero quantity, of line breaks
// in values and (when rules check) of a number field that holds more than a number.
// False, with a message, when a value cannot be converted.
bool write_position_section(InvoiceOutput& output, report::Diagnostics& diagnostics,
                            const ValueRules& rules, std::uint64_t number,
                            const PositionFields& fields, table::RecordChunk position,
                            table::RecordChunk goods);

}  // namespace invoice
