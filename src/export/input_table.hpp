// Opening one of the three input tables for the export, with the message each
// failure gets.
#pragma once

#include <string_view>

#include "invoice/table_names.hpp"
#include "report/messages.hpp"
#include "table/table_file.hpp"

namespace invoice_export {

struct InputTable {
  table::TableFile table;
  table::RecordChunk chunk;
  std::string_view name;  // the table's own name, which every message uses
};

// Opens the table by its own name in folder (the working folder when empty), or, when
// no file has that name, by the one file there whose name differs from it only in
// letter case (DOS and Windows programs leave DTOWAR.DBF). On failure says why, naming
// the table by its own name, and returns false.
bool open_input_table(report::Diagnostics& diagnostics, InputTable& input, const char* name,
                      std::string_view folder);

// Says why the table's next record could not be read: problem at the end of the
// table, the reason when reading failed. Returns false.
bool report_unread_record(report::Diagnostics& diagnostics, const InputTable& input,
                          std::string_view problem);

// Reads the table's next record into its chunk. At the end of the table, or when
// reading fails, says so with problem (the reason, for a failed read) and returns false.
inline bool read_input_record(report::Diagnostics& diagnostics, InputTable& input,
                              std::string_view problem) {
  return table::read_record_chunk(input.table, input.chunk) ||
         report_unread_record(diagnostics, input, problem);
}

}  // namespace invoice_export
