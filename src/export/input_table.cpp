// Opening one of the three input tables for the export, with the message each
// failure gets.
#include "export/input_table.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "output/held_file.hpp"
#include "text/letter_case.hpp"

namespace invoice_export {
namespace {

struct WaitedTable {
  table::OpenedTable opened;
  std::chrono::seconds waited{0};  // output::kHeldFileWait when it was still in use after it
};

// A sales program may hold a table open for a moment while it writes it.
WaitedTable open_table_waiting(const std::string& path) {
  WaitedTable result;
  (void)output::retry_while_held(
      [&] {
        result.opened = table::open_table(path.c_str());
        return result.opened.status == table::OpenStatus::cannot_open ? result.opened.error
                                                                      : platform::Error{};
      },
      result.waited);
  return result;
}

}  // namespace

bool open_input_table(report::Diagnostics& diagnostics, InputTable& input, const char* name,
                      std::string_view folder) {
  input.name = name;
  const auto path_of = [folder](const std::string& file_name) {
    return folder.empty() ? file_name : std::string(folder) + "/" + file_name;
  };
  WaitedTable waited = open_table_waiting(path_of(name));
  table::OpenedTable& opened = waited.opened;
  bool folder_holds_tables = true;
  if (opened.status == table::OpenStatus::cannot_open &&
      opened.error.problem == platform::Problem::no_such_file) {
    // The folder's names are looked at one by one, and only the table's are kept: a
    // folder of many other files costs no memory.
    folder_holds_tables = false;
    std::vector<std::string> matches = platform::folder_names(
        folder.empty() ? "." : std::string(folder), [&](std::string_view entry) {
          for (const char* table_name : invoice::kTableNames) {
            folder_holds_tables =
                folder_holds_tables || text::same_name_ignoring_case(entry, table_name);
          }
          return text::same_name_ignoring_case(entry, name);
        });
    if (matches.size() > 1) {
      std::sort(matches.begin(), matches.end());  // the folder's order is no order
      report::ambiguous_table(diagnostics, name, matches);
      return false;
    }
    if (matches.size() == 1) waited = open_table_waiting(path_of(matches.front()));
  }

  switch (opened.status) {
    case table::OpenStatus::ok:
      break;
    case table::OpenStatus::cannot_open:
      report::cannot_open_table(diagnostics, name, folder, folder.empty() && !folder_holds_tables,
                                opened.error, waited.waited);
      return false;
    case table::OpenStatus::read_failed:
      report::failure(diagnostics, report::kReadFailed, name, opened.error);
      return false;
    case table::OpenStatus::damaged_header:
      report::failure(diagnostics, report::kHeaderDamaged, name);
      return false;
  }
  input.table = std::move(opened.table);
  return true;
}

bool report_unread_record(report::Diagnostics& diagnostics, const InputTable& input,
                          std::string_view problem) {
  if (input.table.read_error) {
    report::failure(diagnostics, report::kReadFailed, input.name, input.table.read_error);
  } else {
    report::failure(diagnostics, problem, input.name);
  }
  return false;
}

}  // namespace invoice_export
