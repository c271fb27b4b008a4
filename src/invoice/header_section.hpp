// The [Naglowek] section: invoice number, dates and payment method.
#pragma once

#include <span>
#include <string>

#include "invoice/invoice_buffer.hpp"
#include "invoice/invoice_format.hpp"
#include "table/table_file.hpp"

namespace invoice {

// Writes the header section from a record of the invoice table (its first one), whose
// fields the descriptors describe, its values by rules. Warns of each field it reads
// that the table lacks, of line breaks in values, and (when rules check the tables) of
// a payment method or date that is probably wrong. False, with a message, when a value
// cannot be converted.
bool write_header_section(InvoiceBuffer& buffer, report::Diagnostics& diagnostics,
                          const ValueRules& rules, std::span<const table::FieldDescriptor> fields,
                          table::RecordChunk record);

// The invoice's number as the section's Nr= line gives it before any conversion, from
// the same record: what --info tells.
std::string invoice_number(std::span<const table::FieldDescriptor> fields,
                           table::RecordChunk record);

}  // namespace invoice
