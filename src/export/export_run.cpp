// One run of the program: from the command line to the exit status.
#include "export/export_run.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>

#include "cli/options.hpp"
#include "cli/usage.hpp"
#include "export/code_page_choice.hpp"
#include "export/input_table.hpp"
#include "export/run_log.hpp"
#include "invoice/header_section.hpp"
#include "invoice/invoice_buffer.hpp"
#include "invoice/invoice_format.hpp"
#include "invoice/position_sections.hpp"
#include "invoice/table_names.hpp"
#include "platform/process.hpp"
#include "report/messages.hpp"
#include "table/table_file.hpp"
#include "text/code_page.hpp"
#include "text/letter_case.hpp"

namespace invoice_export {
namespace {

// What one export works with besides the invoice it writes.
struct Run {
  const cli::Options& options;
  report::Diagnostics& diagnostics;  // what the run has told, and how it tells more
  std::string_view tables;           // the tables' folder; empty for the working folder
  std::optional<text::Conversion> conversion;
  invoice::ValueRules rules;  // its conversion, if any, is the one above
};

// Where the invoice goes: its file, and the buffer the sections write into, which
// hands the bytes on to the file. A look at the tables (--info) has no file, and its
// buffer drops the bytes.
struct Invoice {
  explicit Invoice(output::OutputFile* to) : file(to), buffer(to) {}
  output::OutputFile* file;
  invoice::InvoiceBuffer buffer;
};

// The table whose name the output has, in any letter case and in any folder: no file
// named as a table (a view of the tables' folder through another mount, another name
// of it) may become the invoice. Null for any other output.
const char* table_at_output(const output::OutputFile& file) {
  const std::string_view name = file.name();
  for (const char* table_name : invoice::kTableNames) {
    if (text::same_name_ignoring_case(name, table_name)) return table_name;
  }
  return nullptr;
}

// Opens a table the run reads. The output must never take a table's place: decided
// here on the file actually opened, whatever names or links led to it, as
// table_at_output decided on the name before anything was created.
bool open_table_to_read(const Run& run, InputTable& input, const char* name,
                        const Invoice& invoice) {
  if (!open_input_table(run.diagnostics, input, name, run.tables)) return false;
  if (invoice.file != nullptr && invoice.file->is_output(input.table.version.identity)) {
    report::output_is_table(run.diagnostics, run.options.output, name);
    return false;
  }
  return true;
}

// With --warnings: a record marked deleted is exported all the same, since the k-th
// positions record belongs to the k-th goods record.
void check_record(const Run& run, table::RecordChunk record, std::string_view table_name,
                  std::uint64_t position) {
  if (run.rules.check_tables && !record.empty() && record[0] == '*') {
    report::warn_deleted_record(run.diagnostics, table_name, position);
  }
}

// How many times the tables are read when one of them changes while they are read:
// a sales program writing the next invoice is done in far less.
constexpr int kReadAttempts = 3;

// How writing the invoice ended: whole, failed (a message said why), or cut short by a
// table that changed while it was read, which changed names. And the invoice's number
// as the invoice table's record gives it, for a look at the tables.
struct Written {
  bool whole = false;
  const char* changed = nullptr;
  std::string number;
};

// Whether the table is the version it was when opened; the name of one that changed
// goes into written. A look that fails is a failed read, said as one.
bool unchanged(const Run& run, const InputTable& input, Written& written) {
  platform::Error error;
  if (table::table_unchanged(input.table, error)) return true;
  if (error) {
    report::failure(run.diagnostics, report::kReadFailed, input.name, error);
  } else {
    written.changed = input.name.data();  // a table's name, ended as a literal is
  }
  return false;
}

// Reads the table's next record; at its end, or when reading failed, says why, unless
// the table changed meanwhile (which cut it short).
bool read_record(const Run& run, InputTable& input, std::string_view problem, Written& written) {
  if (table::read_record_chunk(input.table, input.chunk)) return true;
  if (!input.table.read_error && !unchanged(run, input, written)) return false;
  return report_unread_record(run.diagnostics, input, problem);
}

// The header section from the invoice table's first record, then a section for each
// position: the k-th positions record with the k-th goods record. Each table is one
// version of it, or the invoice is not whole.
Written write_invoice(const Run& run, Invoice& invoice) {
  Written written;
  {
    InputTable table;
    if (!open_table_to_read(run, table, invoice::kInvoiceTableName, invoice)) return written;
    if (!read_record(run, table, report::kNoRecord, written)) return written;
    check_record(run, table.chunk, invoice::kInvoiceTableName, 0);
    const auto fields = table::table_fields(table.table);
    if (!invoice::write_header_section(invoice.buffer, run.diagnostics, run.rules, fields,
                                       table.chunk)) {
      return written;
    }
    if (invoice.file == nullptr) written.number = invoice::invoice_number(fields, table.chunk);
    if (!unchanged(run, table, written)) return written;
  }  // the invoice table is closed before the positions table is opened
  InputTable positions;
  InputTable goods;
  if (!open_table_to_read(run, positions, invoice::kPositionsTableName, invoice)) return written;
  if (!open_table_to_read(run, goods, invoice::kGoodsTableName, invoice)) return written;
  const invoice::PositionFields fields =
      invoice::locate_position_fields(run.diagnostics, positions.table, goods.table);
  // Only the positions table's count is consulted; the goods table just has to keep
  // up with it.
  const std::uint32_t position_count = positions.table.header.record_count;
  if (run.rules.check_tables && goods.table.header.record_count != position_count) {
    report::warn_record_counts(run.diagnostics, goods.table.header.record_count, position_count);
  }
  if (run.rules.check_tables && position_count == 0) report::warn_no_positions(run.diagnostics);
  for (std::uint64_t number = 1; number <= position_count; ++number) {
    if (invoice.buffer.error()) return written;
    if (!read_record(run, positions, report::kTableIncomplete, written)) return written;
    if (!read_record(run, goods, report::kTableIncomplete, written)) return written;
    check_record(run, positions.chunk, invoice::kPositionsTableName, number);
    check_record(run, goods.chunk, invoice::kGoodsTableName, number);
    if (!invoice::write_position_section(invoice.buffer, run.diagnostics, run.rules, number, fields,
                                         positions.chunk, goods.chunk)) {
      return written;
    }
  }
  written.whole = !invoice.buffer.error() && unchanged(run, positions, written) &&
                  unchanged(run, goods, written);
  return written;
}

// Writes the invoice from one version of each table: when one changed while it was
// read, what was written is dropped and the tables are read again, kReadAttempts
// times at most. Whole, or not with a message (unless a write failed, which the caller
// tells).
Written write_one_version(const Run& run, Invoice& invoice) {
  const std::size_t warnings_before = run.diagnostics.warnings;
  for (int attempt = 1;; ++attempt) {
    Written written = write_invoice(run, invoice);
    if (written.whole || written.changed == nullptr) return written;
    if (attempt == kReadAttempts) {
      report::table_kept_changing(run.diagnostics, written.changed, kReadAttempts);
      return {};
    }
    report::table_read_again(run.diagnostics, written.changed);
    // The warnings of the version read last are the ones that count.
    run.diagnostics.warnings = warnings_before;
    if (const platform::Error error = invoice.buffer.start_again()) {
      report::commit_failure(run.diagnostics, run.options.output, error,
                             invoice.file->what_failure_left());
      return {};
    }
  }
}

// --tables names a folder, or the run stops before anything else.
bool tables_folder_is_there(const Run& run) {
  if (run.options.tables == nullptr) return true;
  platform::Entry folder;
  platform::Error error = platform::look_at_path(run.options.tables, folder);
  if (!error && folder.kind == platform::EntryKind::folder) return true;
  if (!error && folder.kind != platform::EntryKind::none) {
    report::not_a_folder(run.diagnostics, run.options.tables);
    return false;
  }
  if (!error) error = {platform::Problem::no_such_folder, 0};
  report::cannot_open(run.diagnostics, run.options.tables, error);
  return false;
}

// --to-code: the conversion from the tables' code page (--from-code, or the marks in
// their headers), none when both are the same. False, with a message, when the
// tables' code page cannot be known.
bool choose_conversion(Run& run) {
  if (!run.options.to_code) return true;
  TableHeaders headers;
  if (!read_table_headers(run.diagnostics, run.tables, headers)) return false;
  const MarkedCodePage marked = decide_marked_code_page(headers);
  if (!run.options.from_code && !marked.page) {
    explain_marked_code_page(run.diagnostics, marked, headers, run.tables);
    return false;
  }
  const text::CodePage from = run.options.from_code ? *run.options.from_code : *marked.page;
  run.rules.from = from;
  run.rules.to = *run.options.to_code;
  // A --from-code the marks contradict is named when a byte proves it wrong.
  if (marked.page && *marked.page != from) run.rules.marked_code_page = marked.page;
  run.conversion = text::make_conversion(from, *run.options.to_code);
  if (run.conversion && !run.conversion->identity) run.rules.conversion = &*run.conversion;
  return true;
}

// Writes the invoice: to a new file that replaces the output path only once the
// whole invoice is in it, so that on any failure the path keeps what it held before
// (the output's destructor removes the new file).
int export_invoice(Run& run) {
  const char* const path = run.options.output;
  output::OutputFile file;
  // An invoice stream never holds a message, from the run's first line on.
  if (file.is_standard_output(path)) run.diagnostics.standard_output_to_error = true;
  if (!tables_folder_is_there(run) || !choose_conversion(run)) return kExitFailure;
  const output::Settings settings{.keep_existing = run.options.no_clobber,
                                  .sync = !run.options.no_sync};
  if (const platform::Error error = file.find(path, settings)) {
    report::cannot_open_output(run.diagnostics, path, error);
    return kExitFailure;
  }
  if (const char* table_name = table_at_output(file)) {
    report::output_is_table(run.diagnostics, path, table_name);
    return kExitFailure;
  }
  if (const platform::Error error = file.create()) {
    report::cannot_open_output(run.diagnostics, path, error);
    return kExitFailure;
  }
  Invoice invoice(&file);
  if (!write_one_version(run, invoice).whole) {
    // A failed write stopped the run: say so, as no other message did.
    if (const platform::Error& error = invoice.buffer.error()) {
      report::commit_failure(run.diagnostics, path, error, file.what_failure_left());
    }
    return kExitFailure;
  }
  if (run.options.strict && run.diagnostics.warnings != 0) {
    report::strict_failed(run.diagnostics, path, run.diagnostics.warnings);
    return kExitFailure;
  }
  if (const platform::Error error = invoice.buffer.finish()) {
    report::commit_failure(run.diagnostics, path, error, file.what_failure_left());
    return kExitFailure;
  }
  return kExitSuccess;
}

// --info: what the tables hold, found as a run finds them, with the warnings a run
// would give, and no invoice written anywhere. Status 0 when an export would succeed.
int show_tables(Run& run) {
  TableHeaders headers;
  if (!tables_folder_is_there(run) || !read_table_headers(run.diagnostics, run.tables, headers) ||
      !choose_conversion(run)) {
    return kExitFailure;
  }
  Invoice look(nullptr);
  const Written written = write_one_version(run, look);
  std::array<report::TableInfo, invoice::kTableCount> tables;
  for (std::size_t table = 0; table < invoice::kTableCount; ++table) {
    const std::uint8_t mark = headers.marks[table];
    const std::optional<text::CodePage> page = text::code_page_of_language_driver(mark);
    tables[table] = {invoice::kTableNames[table], mark, page ? text::code_page_name(*page) : "",
                     headers.records[table]};
  }
  report::TablesInfo info;
  info.folder = run.tables;
  info.tables = tables;
  info.number = written.number;
  info.positions = headers.records[invoice::kPositionsTable];
  info.warnings = run.diagnostics.warnings;
  std::optional<PolishLetterCount> letters;
  if (decide_marked_code_page(headers).verdict == MarkedCodePage::Verdict::none) {
    letters = count_polish_letters(run.diagnostics, run.tables);
    if (letters) {
      info.non_ascii = letters->non_ascii;
      info.letters = letters->pages;
    }
  }
  report::print_tables_info(info);
  return written.whole ? kExitSuccess : kExitFailure;
}

}  // namespace

int export_run(int argc, const char* const* argv) {
  // Everything the run tells goes through this one object.
  report::Diagnostics diagnostics;
  const cli::CommandLine command_line = cli::read_command_line(diagnostics, argc, argv);
  const cli::Options& options = command_line.options;
  const bool launched = !command_line.launcher.name.empty();
  switch (command_line.request) {
    case cli::Request::help:
      report::print_text(cli::usage_text(command_line.launcher.name, command_line.settings));
      return kExitSuccess;
    case cli::Request::version:
      report::print_text(cli::version_text());
      return kExitSuccess;
    case cli::Request::refused:
    case cli::Request::export_invoice:
    case cli::Request::info:
      break;
  }
  int status = kExitFailure;
  // A log that would spoil the invoice file or a table is refused before anything is
  // read, and gets nothing.
  const bool log_refused = options.log != nullptr && log_spoils_a_file(diagnostics, options);
  const bool refused = command_line.request == cli::Request::refused || log_refused;
  if (!refused) {
    Run run{options,
            diagnostics,
            options.tables == nullptr ? std::string_view{} : options.tables,
            {},
            {}};
    // Warnings are shown unless --no-warnings; --strict needs the checks all the same.
    run.rules.check_tables = options.warnings || options.strict;
    try {
      status = command_line.request == cli::Request::info ? show_tables(run) : export_invoice(run);
    } catch (const std::bad_alloc&) {
      // The output's destructor has removed the new file on the way here.
      report::out_of_memory(options.output == nullptr ? "" : options.output);
    }
  }
  if (options.log != nullptr && !log_refused) {
    try {
      add_to_log(
          diagnostics, options,
          log_record(log_word(status, options.info), status, options, diagnostics.transcript));
    } catch (const std::bad_alloc&) {
      report::out_of_memory(options.output == nullptr ? "" : options.output);
    }
  }
  if (launched) {
    if (refused) {
      report::launcher_refused(diagnostics);
    } else if (status != kExitSuccess && !options.info) {
      report::launcher_failed(diagnostics, platform::full_path_name(options.output));
    } else if (!options.info) {
      report::launcher_exported(diagnostics, platform::full_path_name(options.output));
    }
  } else if (command_line.missing_path && platform::console_of_its_own()) {
    // Started by a double-click: what the program is, before the window closes.
    report::explain_program();
  }
  // A window a person opened stays until read; a program's or a task's call never waits.
  const bool called_bare =
      launched ? !command_line.launcher.has_arguments : command_line.missing_path;
  if (called_bare && !options.no_wait && platform::window_opened_by_a_person(launched)) {
    report::wait_before_window_closes();
  }
  return status;
}

}  // namespace invoice_export
