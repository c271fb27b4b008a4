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
#include "export/input_table.hpp"
#include "export/polish_letters.hpp"
#include "export/run_log.hpp"
#include "invoice/header_section.hpp"
#include "invoice/invoice_format.hpp"
#include "invoice/invoice_output.hpp"
#include "invoice/position_sections.hpp"
#include "invoice/table_names.hpp"
#include "platform/process.hpp"
#include "report/messages.hpp"
#include "table/field_access.hpp"
#include "table/table_file.hpp"
#include "text/code_page.hpp"
#include "text/letter_case.hpp"

namespace invoice_export {
namespace {

// What one export works with besides the output.
struct Run {
  const cli::Options& options;
  report::Diagnostics& diagnostics;  // what the run has told, and how it tells more
  std::string_view tables;           // the tables' folder; empty for the working folder
  std::optional<text::Conversion> conversion;
  invoice::ValueRules rules;  // its conversion, if any, is the one above
};

// The table whose name the output has, in any letter case and in any folder: no file
// named as a table (a view of the tables' folder through another mount, another name
// of it) may become the invoice. Null for any other output.
const char* table_at_output(const output::OutputFile& output) {
  const std::string_view name = output::output_name(output);
  for (const char* table_name : invoice::kTableNames) {
    if (text::same_name_ignoring_case(name, table_name)) return table_name;
  }
  return nullptr;
}

// Opens a table the run reads. The output must never take a table's place: decided
// here on the file actually opened, whatever names or links led to it, as
// table_at_output decided on the name before anything was created.
bool open_table_to_read(const Run& run, InputTable& input, const char* name,
                        const invoice::InvoiceOutput& output) {
  if (!open_input_table(run.diagnostics, input, name, run.tables)) return false;
  if (output::is_output(output.file, input.table.version.identity)) {
    report::output_is_table(run.diagnostics, output.path, name);
    return false;
  }
  return true;
}

// What the three tables' headers say: each one's code-page mark (0: none) and record
// count, in the order of invoice::kTableNames.
struct TableHeaders {
  std::array<std::uint8_t, std::size(invoice::kTableNames)> marks{};
  std::array<std::uint32_t, std::size(invoice::kTableNames)> records{};
};

// Reads the tables' headers; false, with a message, when a table cannot be opened.
bool read_table_headers(const Run& run, TableHeaders& headers) {
  for (std::size_t table = 0; table < std::size(invoice::kTableNames); ++table) {
    InputTable input;
    if (!open_input_table(run.diagnostics, input, invoice::kTableNames[table], run.tables))
      return false;
    headers.marks[table] = input.table.header.language_driver;
    headers.records[table] = input.table.header.record_count;
  }
  return true;
}

// The code page the marks name, every table that names one agreeing: for --to-code
// without --from-code, with a message (report) when none names one, one names a code
// page this program does not know, or they disagree.
std::optional<text::CodePage> marked_code_page(const Run& run, const TableHeaders& headers,
                                               bool report) {
  std::optional<text::CodePage> found;
  const char* found_in = nullptr;
  for (std::size_t table = 0; table < std::size(invoice::kTableNames); ++table) {
    const char* const name = invoice::kTableNames[table];
    const std::uint8_t mark = headers.marks[table];
    if (mark == 0) continue;  // the writer named none
    const std::optional<text::CodePage> page = text::code_page_of_language_driver(mark);
    if (!page) {
      if (report) report::unknown_code_page_mark(run.diagnostics, name, mark);
      return std::nullopt;
    }
    if (found && *found != *page) {
      if (report) {
        report::code_pages_differ(run.diagnostics, found_in, text::code_page_name(*found), name,
                                  text::code_page_name(*page));
      }
      return std::nullopt;
    }
    found = page;
    found_in = name;
  }
  if (!found && report) {
    // Which code page to name: what each reads in the tables' texts.
    if (const std::optional<PolishLetterCount> letters =
            count_polish_letters(run.diagnostics, run.tables)) {
      report::no_code_page_mark(run.diagnostics, letters->non_ascii, letters->pages);
    }
  }
  return found;
}

// With --warnings: a record marked deleted is exported all the same, since the k-th
// positions record belongs to the k-th goods record.
void check_record(const Run& run, table::RecordChunk record, std::string_view table_name,
                  std::uint64_t position) {
  if (run.rules.check && !record.empty() && record[0] == '*') {
    report::warn_deleted_record(run.diagnostics, table_name, position);
  }
}

// How many times the tables are read when one of them changes while they are read:
// a sales program writing the next invoice is done in far less.
constexpr int kReadAttempts = 3;

// How writing the invoice ended: whole, failed (a message said why), or cut short by a
// table that changed while it was read, which changed names.
struct Written {
  bool whole = false;
  const char* changed = nullptr;
};

// Whether the table is the version it was when opened; the name of one that changed,
// or null. A look that fails is a failed read, said as one.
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
Written write_invoice(const Run& run, invoice::InvoiceOutput& output) {
  Written written;
  {
    InputTable invoice;
    if (!open_table_to_read(run, invoice, invoice::kInvoiceTableName, output)) return written;
    if (!read_record(run, invoice, report::kNoRecord, written)) return written;
    check_record(run, invoice.chunk, invoice::kInvoiceTableName, 0);
    if (!invoice::write_header_section(output, run.diagnostics, run.rules,
                                       table::table_fields(invoice.table), invoice.chunk)) {
      return written;
    }
    if (!unchanged(run, invoice, written)) return written;
  }  // the invoice table is closed before the positions table is opened
  InputTable positions;
  InputTable goods;
  if (!open_table_to_read(run, positions, invoice::kPositionsTableName, output)) return written;
  if (!open_table_to_read(run, goods, invoice::kGoodsTableName, output)) return written;
  const invoice::PositionFields fields =
      invoice::locate_position_fields(run.diagnostics, positions.table, goods.table);
  // Only the positions table's count is consulted; the goods table just has to keep
  // up with it.
  const std::uint32_t position_count = positions.table.header.record_count;
  if (run.rules.check && goods.table.header.record_count != position_count) {
    report::warn_record_counts(run.diagnostics, goods.table.header.record_count, position_count);
  }
  if (run.rules.check && position_count == 0) report::warn_no_positions(run.diagnostics);
  for (std::uint64_t number = 1; number <= position_count; ++number) {
    if (output.error) return written;
    if (!read_record(run, positions, report::kTableIncomplete, written)) return written;
    if (!read_record(run, goods, report::kTableIncomplete, written)) return written;
    check_record(run, positions.chunk, invoice::kPositionsTableName, number);
    check_record(run, goods.chunk, invoice::kGoodsTableName, number);
    if (!invoice::write_position_section(output, run.diagnostics, run.rules, number, fields,
                                         positions.chunk, goods.chunk)) {
      return written;
    }
  }
  written.whole =
      !output.error && unchanged(run, positions, written) && unchanged(run, goods, written);
  return written;
}

// Writes the invoice from one version of each table: when one changed while it was
// read, what was written is dropped and the tables are read again, kReadAttempts
// times at most. False, with a message, when the invoice could not be written.
bool write_one_version(const Run& run, invoice::InvoiceOutput& output) {
  const std::size_t warnings_before = run.diagnostics.warnings;
  for (int attempt = 1;; ++attempt) {
    const Written written = write_invoice(run, output);
    if (written.whole) return true;
    if (written.changed == nullptr) return false;
    if (attempt == kReadAttempts) {
      report::table_kept_changing(run.diagnostics, written.changed, kReadAttempts);
      return false;
    }
    report::table_read_again(run.diagnostics, written.changed);
    // The warnings of the version read last are the ones that count.
    run.diagnostics.warnings = warnings_before;
    if (const platform::Error error = invoice::start_again(output)) {
      report::commit_failure(run.diagnostics, output.path, error,
                             output::what_failure_left(output.file));
      return false;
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
  if (!read_table_headers(run, headers)) return false;
  const std::optional<text::CodePage> marked =
      marked_code_page(run, headers, !run.options.from_code);
  const std::optional<text::CodePage> from = run.options.from_code ? run.options.from_code : marked;
  if (!from) return false;
  run.rules.from = *from;
  run.rules.to = *run.options.to_code;
  // A --from-code the marks contradict is named when a byte proves it wrong.
  if (marked && *marked != *from) run.rules.marked = marked;
  run.conversion = text::make_conversion(*from, *run.options.to_code);
  if (run.conversion && !run.conversion->identity) run.rules.conversion = &*run.conversion;
  return true;
}

// Writes the invoice: to a new file that replaces the output path only once the
// whole invoice is in it, so that on any failure the path keeps what it held before
// (the output's destructor removes the new file).
int export_invoice(Run& run) {
  const char* const path = run.options.output;
  // An invoice stream never holds a message, from the run's first line on.
  if (output::is_standard_output(path)) run.diagnostics.standard_output_to_error = true;
  if (!tables_folder_is_there(run) || !choose_conversion(run)) return kExitFailure;
  invoice::InvoiceOutput output;
  output.path = path;
  const output::Settings settings{.keep_existing = run.options.no_clobber,
                                  .sync = !run.options.no_sync};
  if (const platform::Error error = output::find_output(path, settings, output.file)) {
    report::cannot_open_output(run.diagnostics, path, error);
    return kExitFailure;
  }
  if (const char* table_name = table_at_output(output.file)) {
    report::output_is_table(run.diagnostics, path, table_name);
    return kExitFailure;
  }
  if (const platform::Error error = output::create_output(output.file)) {
    report::cannot_open_output(run.diagnostics, path, error);
    return kExitFailure;
  }
  if (!write_one_version(run, output)) {
    // A failed write stopped the run: say so, as no other message did.
    if (output.error) {
      report::commit_failure(run.diagnostics, path, output.error,
                             output::what_failure_left(output.file));
    }
    return kExitFailure;
  }
  if (run.options.strict && run.diagnostics.warnings != 0) {
    report::strict_failed(run.diagnostics, path, run.diagnostics.warnings);
    return kExitFailure;
  }
  if (const platform::Error error = invoice::finish_invoice_output(output)) {
    report::commit_failure(run.diagnostics, path, error, output::what_failure_left(output.file));
    return kExitFailure;
  }
  return kExitSuccess;
}

// The invoice's number as its Nr= line gives it, from the start of the invoice.
std::string_view invoice_number(std::string_view head) {
  constexpr std::string_view kKey = "\r\nNr=";
  const std::size_t at = head.find(kKey);
  if (at == std::string_view::npos) return {};
  const std::string_view rest = head.substr(at + kKey.size());
  return rest.substr(0, rest.find("\r\n"));
}

// --info: what the tables hold, found as a run finds them, with the warnings a run
// would give, and no invoice written anywhere. Status 0 when an export would succeed.
int show_tables(Run& run) {
  TableHeaders headers;
  if (!tables_folder_is_there(run) || !read_table_headers(run, headers) ||
      !choose_conversion(run)) {
    return kExitFailure;
  }
  invoice::InvoiceOutput nowhere;
  nowhere.discard = true;
  const bool exported = write_one_version(run, nowhere);
  if (nowhere.written == 0) nowhere.head.assign(nowhere.buffer.get(), nowhere.used);
  report::TablesInfo info;
  info.folder = run.tables;
  for (std::size_t table = 0; table < std::size(invoice::kTableNames); ++table) {
    const std::uint8_t mark = headers.marks[table];
    const std::optional<text::CodePage> page = text::code_page_of_language_driver(mark);
    info.tables[table] = {invoice::kTableNames[table], mark,
                          page ? text::code_page_name(*page) : "", headers.records[table]};
  }
  info.number = invoice_number(nowhere.head);
  info.positions = headers.records[1];
  info.warnings = run.diagnostics.warnings;
  std::optional<PolishLetterCount> letters;
  if (std::all_of(headers.marks.begin(), headers.marks.end(),
                  [](std::uint8_t m) { return m == 0; })) {
    letters = count_polish_letters(run.diagnostics, run.tables);
    if (letters) {
      info.non_ascii = letters->non_ascii;
      info.letters = letters->pages;
    }
  }
  report::print_tables_info(info);
  return exported ? kExitSuccess : kExitFailure;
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
    run.rules.check = options.warnings || options.strict;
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
