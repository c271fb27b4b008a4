// The run's log (--log): one record a run, added to the end of a file.
#include "export/run_log.hpp"

#include <chrono>

#include "invoice/table_names.hpp"
#include "output/held_file.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "text/letter_case.hpp"

namespace invoice_export {
namespace {

// The options that say how the run went, as they are typed.
std::string options_text(const cli::Options& options) {
  std::string text;
  const auto add = [&text](std::string_view option, std::string_view value = {}) {
    text += " ";
    text += option;
    if (!value.empty()) {
      text += "=";
      text += value;
    }
  };
  if (options.from_code) add("--from-code", text::code_page_name(*options.from_code));
  if (options.to_code) add("--to-code", text::code_page_name(*options.to_code));
  if (!options.warnings) add("--no-warnings");
  if (options.strict) add("--strict");
  if (options.no_clobber) add("--no-clobber");
  if (options.no_sync) add("--no-sync");
  if (options.info) add("--info");
  return text;
}

// A path by its full name, as a log read later, elsewhere, needs it.
std::string full_name(const char* path) {
  if (path == nullptr) return {};
  if (std::string_view(path) == "-") return "-";
  return platform::full_path_name(path);
}

// The last name of a path, and the identity of the folder it is in.
struct PlacedName {
  bool known = false;
  platform::FileIdentity folder;
  std::string name;
};

PlacedName placed_name(const char* path) {
  PlacedName placed;
  std::string folder;
  platform::Entry entry;
  if (platform::split_path(path, folder, placed.name) ||
      platform::look_at_path(folder.c_str(), entry) || entry.kind != platform::EntryKind::folder) {
    return placed;
  }
  placed.known = true;
  placed.folder = entry.identity;
  return placed;
}

// The identity of what path leads to; none when nothing is there.
platform::FileIdentity identity_at(const std::string& path) {
  platform::Entry entry;
  if (platform::look_at_path(path.c_str(), entry) || entry.kind != platform::EntryKind::file) {
    return {};
  }
  return entry.identity;
}

std::string table_path(const cli::Options& options, const char* table_name) {
  return options.tables == nullptr ? table_name : std::string(options.tables) + "/" + table_name;
}

// Which file the log at identity would spoil: the invoice file (kInvoice), a table's
// name, or nothing.
constexpr std::string_view kInvoice = "faktura";

std::string_view spoiled_by(const cli::Options& options, const platform::FileIdentity& identity) {
  if (identity == platform::FileIdentity{}) return {};
  if (options.output != nullptr && std::string_view(options.output) != "-" &&
      identity_at(options.output) == identity) {
    return kInvoice;
  }
  for (const char* table_name : invoice::kTableNames) {
    if (identity_at(table_path(options, table_name)) == identity) return table_name;
  }
  return {};
}

}  // namespace

std::string_view log_word(int status, bool info) {
  if (info) return "INFO";
  return status == 0 ? "OK" : "BLAD";
}

std::string log_record(std::string_view word, int status, const cli::Options& options,
                       const report::Transcript& transcript) {
  const std::string tables =
      options.tables == nullptr ? platform::working_folder() : full_name(options.tables);
  std::string record = std::string(word) + " " + platform::local_date_and_time() + " kod " +
                       std::to_string(status) + " \"" + report::shown_name(tables) + "\" \"" +
                       report::shown_name(full_name(options.output)) + "\"" + options_text(options);
  record += platform::text_line_end();
  record += transcript.lines;
  if (transcript.lines_left_out != 0) {
    record += "... (pominieto wierszy: " + std::to_string(transcript.lines_left_out - 1) + ")";
    record += platform::text_line_end();
    record += transcript.last_left_out;
  }
  return record;
}

bool log_spoils_a_file(report::Diagnostics& diagnostics, const cli::Options& options) {
  const PlacedName log = placed_name(options.log);
  for (const char* table_name : invoice::kTableNames) {
    if (text::same_name_ignoring_case(log.name, table_name)) {
      report::log_is_table(diagnostics, options.log, table_name);
      return true;
    }
  }
  if (options.output != nullptr && std::string_view(options.output) != "-") {
    const PlacedName invoice = placed_name(options.output);
    if (log.known && invoice.known && log.folder == invoice.folder &&
        text::same_name_ignoring_case(log.name, invoice.name)) {
      report::log_is_output(diagnostics, options.log);
      return true;
    }
  }
  const std::string_view spoiled = spoiled_by(options, identity_at(options.log));
  if (spoiled.empty()) return false;
  if (spoiled == kInvoice) {
    report::log_is_output(diagnostics, options.log);
  } else {
    report::log_is_table(diagnostics, options.log, spoiled);
  }
  return true;
}

void add_to_log(report::Diagnostics& diagnostics, const cli::Options& options,
                std::string_view record) {
  platform::File log;
  if (const platform::Error error = platform::open_for_appending(options.log, log)) {
    report::log_not_written(diagnostics, options.log, error);
    return;
  }
  // Looked at again on the file opened: a name that came to lead to the invoice or a
  // table meanwhile gets nothing.
  if (!spoiled_by(options, platform::identity_of(log)).empty()) {
    report::log_not_written(diagnostics, options.log, {platform::Problem::keeps_changing, 0});
    return;
  }
  // Another run writing its record holds the lock for a moment; past the wait, the
  // record is written all the same, in one write.
  std::chrono::seconds waited{};
  (void)output::retry_while_held([&] { return platform::lock_file(log, false); }, waited);
  platform::Error error = platform::write_bytes(log, record);
  const platform::Error closed = platform::close_file(log);
  if (!error) error = closed;
  if (error) report::log_not_written(diagnostics, options.log, error);
}

}  // namespace invoice_export
