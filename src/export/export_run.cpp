// One run of the program: from the command line to the exit status.
#include "export/export_run.hpp"

#include <cstdint>
#include <new>
#include <string_view>

#include "export/console.hpp"
#include "export/header_section.hpp"
#include "export/input_table.hpp"
#include "export/invoice_output.hpp"
#include "export/position_sections.hpp"
#include "platform/process.hpp"
#include "table/field_access.hpp"
#include "table/table_file.hpp"

namespace invoice_export {
namespace {

// The table whose place in the working folder the output would take, whether or not
// that table exists yet; null for any other output.
const char* table_at_output(const OutputFile& output) {
  if (!output.in_working_folder) return nullptr;
  for (const char* name : kTableNames) {
    if (table::same_name_ignoring_case(output.name, name)) return name;
  }
  return nullptr;
}

// Opens a table the run reads. The output must never take a table's place: decided
// here on the file actually opened, whatever names or links led to it, as
// table_at_output decided on the name before anything was created.
bool open_table_to_read(InputTable& input, const char* name, const InvoiceOutput& output) {
  if (!open_input_table(input, name)) return false;
  if (is_output(output.file, platform::identity_of(input.file.file))) {
    report_output_is_table(output.path, name);
    return false;
  }
  return true;
}

// The header section from the invoice table's first record, then a section for each
// position: the k-th positions record with the k-th goods record.
bool write_invoice(InvoiceOutput& output) {
  {
    InputTable invoice;
    if (!open_table_to_read(invoice, kInvoiceTableName, output)) return false;
    if (!read_input_record(invoice, kNoRecord)) return false;
    write_header_section(output, table::table_fields(invoice.file), invoice.chunk);
  }  // the invoice table is closed before the positions table is opened
  InputTable positions;
  InputTable goods;
  if (!open_table_to_read(positions, kPositionsTableName, output)) return false;
  if (!open_table_to_read(goods, kGoodsTableName, output)) return false;
  const PositionFields fields =
      locate_position_fields(table::table_fields(positions.file), table::table_fields(goods.file));
  // Only the positions table's count is consulted; the goods table just has to keep
  // up with it.
  const std::uint32_t position_count = positions.file.header.record_count;
  for (std::uint64_t number = 1; number <= position_count; ++number) {
    if (output.error) return false;
    if (!read_input_record(positions, kTableIncomplete)) return false;
    if (!read_input_record(goods, kTableIncomplete)) return false;
    write_position_section(output, number, fields, positions.chunk, goods.chunk);
  }
  return !output.error;
}

// Writes the invoice to path: to a new file that replaces path only once the whole
// invoice is in it, so that on any failure path keeps what it held before (the
// output's destructor removes the new file).
int export_invoice(const char* path) {
  InvoiceOutput output;
  output.path = path;
  if (const platform::Error error = find_output(path, output.file)) {
    report_cannot_open(path, error);
    return kExitFailure;
  }
  if (const char* table_name = table_at_output(output.file)) {
    report_output_is_table(path, table_name);
    return kExitFailure;
  }
  if (const platform::Error error = create_output(output.file)) {
    report_cannot_open(path, error);
    return kExitFailure;
  }
  if (!write_invoice(output)) {
    // A failed write stopped the run: say so, as no other message did.
    if (output.error) report_failure(kWriteFailed, path, output.error);
    return kExitFailure;
  }
  if (const platform::Error error = finish_invoice_output(output)) {
    report_failure(kWriteFailed, path, error);
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace

int export_run(int argc, const char* const* argv) {
  if (argc <= 1) {
    report_missing_argument();
    return kExitFailure;
  }
  const std::string_view first = argv[1];
  if (first == "--help" || (first == "/?" && platform::slash_asks_for_help())) {
    print_usage();
    return kExitSuccess;
  }
  if (first == "--version") {
    print_version();
    return kExitSuccess;
  }
  try {
    return export_invoice(argv[1]);
  } catch (const std::bad_alloc&) {
    // The output's destructor has removed the new file on the way here.
    report_out_of_memory(argv[1]);
    return kExitFailure;
  }
}

}  // namespace invoice_export
