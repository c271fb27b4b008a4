// Opening one of the three input tables for the export, with the message each
// failure gets.
#include "export/input_table.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "export/console.hpp"
#include "table/field_access.hpp"

namespace invoice_export {

bool open_input_table(InputTable& input, const char* name, std::string_view folder) {
  input.name = name;
  const auto path_of = [folder](const std::string& file_name) {
    return folder.empty() ? file_name : std::string(folder) + "/" + file_name;
  };
  table::OpenedTable opened = table::open_table(path_of(name).c_str());
  if (opened.status == table::OpenStatus::cannot_open &&
      opened.error.problem == platform::Problem::no_such_file) {
    std::vector<std::string> matches;
    for (std::string& entry : platform::folder_names(folder.empty() ? "." : std::string(folder))) {
      if (table::same_name_ignoring_case(entry, name)) matches.push_back(std::move(entry));
    }
    if (matches.size() > 1) {
      std::sort(matches.begin(), matches.end());  // the folder's order is no order
      report_ambiguous_table(name, matches);
      return false;
    }
    if (matches.size() == 1) opened = table::open_table(path_of(matches.front()).c_str());
  }

  switch (opened.status) {
    case table::OpenStatus::ok:
      break;
    case table::OpenStatus::cannot_open:
      report_cannot_open(name, opened.error);
      return false;
    case table::OpenStatus::read_failed:
      report_failure(kReadFailed, name, opened.error);
      return false;
    case table::OpenStatus::damaged_header:
      report_failure(kHeaderDamaged, name);
      return false;
  }
  input.table = std::move(opened.table);
  return true;
}

bool report_unread_record(const InputTable& input, std::string_view problem) {
  if (input.table.read_error) {
    report_failure(kReadFailed, input.name, input.table.read_error);
  } else {
    report_failure(problem, input.name);
  }
  return false;
}

}  // namespace invoice_export
