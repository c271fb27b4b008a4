// The [Naglowek] section: invoice number, dates and payment method.
#pragma once

#include <span>

#include "export/invoice_output.hpp"
#include "table/table_file.hpp"

namespace invoice_export {

// Writes the header section from a record of the invoice table (its first one), whose
// fields the descriptors describe. Warns of each field it reads that the table lacks,
// and of line breaks in values.
void write_header_section(InvoiceOutput& output, std::span<const table::FieldDescriptor> fields,
                          table::RecordChunk record);

}  // namespace invoice_export
