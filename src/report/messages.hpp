// The program's console messages. The lines on standard output, which scripts read,
// end with CR LF as the invoice file's do; the lines on standard error end as the
// system's own text does (LF, or CR LF on Windows). A name in a message (a path, an
// argument) shows its control bytes escaped, as \n, \r, \t or \xNN, so that no name
// can break a message's line or forge another.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.hpp"
#include "report/aftermath.hpp"
#include "report/diagnostics.hpp"

namespace report {

// A name as messages show it, its control bytes escaped.
std::string shown_name(std::string_view name);

// No invoice file was named. Standard output gets the line scripts know, with its one
// byte in the Mazovia code page and no line end; standard error says why the status
// is 1, on a line of its own where both streams are one terminal.
void missing_argument(Diagnostics& diagnostics);

// A file could not be opened: standard output names it, the line scripts know;
// standard error adds the reason.
void cannot_open(Diagnostics& diagnostics, std::string_view file_name,
                 const platform::Error& error);

// As cannot_open, for the invoice file: a missing folder is named, the folder part of
// the path as typed.
void cannot_open_output(Diagnostics& diagnostics, std::string_view path,
                        const platform::Error& error);

// As cannot_open, for one of the tables, read from folder (--tables as typed, empty for
// the working folder, named by its full name): a table that is not there is missing
// from that folder, and with suggest_tables_option (the working folder holds none of
// the tables) the reason points to --tables; one still held by another program after
// the run waited says how long it waited.
void cannot_open_table(Diagnostics& diagnostics, std::string_view table_name,
                       std::string_view folder, bool suggest_tables_option,
                       const platform::Error& error, std::chrono::seconds waited);

// As cannot_open, for a table name that several files in the working folder
// match when letter case is ignored: the reason names them.
void ambiguous_table(Diagnostics& diagnostics, std::string_view table_name,
                     std::span<const std::string> matches);

// As cannot_open, for the folder of --tables when it names something else.
void not_a_folder(Diagnostics& diagnostics, std::string_view path);

// Standard error: the problem and the file's name, and the reason with an error, for
// failures that have no message on standard output, so that a calling script sees why
// the exit status is 1.
void failure(Diagnostics& diagnostics, std::string_view problem, std::string_view file_name);
void failure(Diagnostics& diagnostics, std::string_view problem, std::string_view file_name,
             const platform::Error& error);

// The problems failure names.
constexpr std::string_view kWriteFailed = "Blad zapisu";
constexpr std::string_view kReadFailed = "Blad odczytu";
constexpr std::string_view kTableIncomplete = "Niepelna tabela";
constexpr std::string_view kHeaderDamaged = "Uszkodzony naglowek";
constexpr std::string_view kNoRecord = "Brak rekordu w";

// Standard error: the invoice could not be written or put in place, and why; then
// what left tells: how long another program's lock was waited for, that the scratch
// file the invoice waited in failed, that a file written in place holds part of the
// invoice, that the whole invoice is in place but may not survive a power cut, or
// that a temporary file stayed behind.
void commit_failure(Diagnostics& diagnostics, std::string_view output_path,
                    const platform::Error& error, const Aftermath& left);

// Standard error: a table changed while the run read it, so every table is read
// again; and, when it kept changing, that the run gave up after attempts readings.
void table_read_again(Diagnostics& diagnostics, std::string_view table_name);
void table_kept_changing(Diagnostics& diagnostics, std::string_view table_name, int attempts);

// Standard error: memory ran out, for the invoice at output_path (none for a look at
// the tables). Whatever was allocated is gone, so the line is put together without
// allocating.
void out_of_memory(std::string_view output_path);

// Standard error: the invoice's path leads to one of the tables.
void output_is_table(Diagnostics& diagnostics, std::string_view output_path,
                     std::string_view table_name);

// Warnings, on standard error; they change neither the file nor the exit status, and
// --no-warnings keeps them off standard error (--strict counts them all the same).
// The export reads a field the table lacks.
void warn_missing_field(Diagnostics& diagnostics, std::string_view field_name,
                        std::string_view table_name);
// The unit price of that position is a division by 0.
void warn_zero_quantity(Diagnostics& diagnostics, std::uint64_t position);
// A CR or LF byte of the value went into the file as a space; position 0 is the
// header.
void warn_line_break(Diagnostics& diagnostics, std::string_view field_name, std::uint64_t position);

// The checks of what is probably wrong in the tables, made unless --no-warnings
// turns them off without --strict; as above, position 0 is the header.
// The goods and the positions have different record counts.
void warn_record_counts(Diagnostics& diagnostics, std::uint32_t goods, std::uint32_t positions);
// The invoice has no position.
void warn_no_positions(Diagnostics& diagnostics);
// A record marked deleted was exported all the same.
void warn_deleted_record(Diagnostics& diagnostics, std::string_view table_name,
                         std::uint64_t position);
// The payment method is none the invoice knows: Platnosc= stays empty.
void warn_unknown_payment(Diagnostics& diagnostics, std::string_view method);
// The payment method is a known letter in lower case, which counts as unknown; the
// message names the word of its capital.
void warn_lower_case_payment(Diagnostics& diagnostics, char letter, std::string_view word);
// A date field holds no date; written is what it holds.
void warn_not_a_date(Diagnostics& diagnostics, std::string_view field_name,
                     std::string_view written);
// A number field holds more than a number; read is what the export took from it.
void warn_not_a_number(Diagnostics& diagnostics, std::string_view field_name,
                       std::uint64_t position, std::string_view text, double read);
// Table bytes in these show as "?" unless printable ASCII.

// What follows the invoice file's path is not read: a warning of the command line,
// which --no-warnings keeps off standard error and --strict does not count.
void warn_ignored_arguments(Diagnostics& diagnostics, std::span<const char* const> arguments);

// Standard error: a byte of a field cannot be written in the target code page. The
// reason names the byte's letter in the source code page (code_point) that the target
// lacks, or says that the byte is no letter of the source at all (code point 0). When
// the tables' marks name another code page than --from-code did (marked), the message
// names it: --from-code is probably wrong.
void unconvertible(Diagnostics& diagnostics, unsigned char byte, std::string_view from,
                   std::string_view to, std::string_view field_name, std::uint64_t position,
                   char16_t code_point, std::string_view marked);

// How many of the tables' bytes beyond ASCII are Polish letters in a code page.
struct LettersInCodePage {
  std::string_view code_page;
  std::size_t count = 0;
};

// Standard error: no table names its code page, so --from-code must. The hint says,
// for each Polish code page, how many of the non_ascii bytes of the tables' texts it
// reads as Polish letters, or that the texts are ASCII, which every code page reads
// alike; then the option to type for the code page that reads the most.
void no_code_page_mark(Diagnostics& diagnostics, std::size_t non_ascii,
                       std::span<const LettersInCodePage> letters);
// A table's mark names no code page the program knows.
void unknown_code_page_mark(Diagnostics& diagnostics, std::string_view table_name,
                            unsigned char mark);
// Two tables' marks name different code pages.
void code_pages_differ(Diagnostics& diagnostics, std::string_view first_table,
                       std::string_view first_page, std::string_view second_table,
                       std::string_view second_page);

// What --info tells of the tables, on standard output, in lines ended as the system's
// own text is.
struct TableInfo {
  std::string_view name;
  std::uint8_t mark = 0;      // the code-page mark in its header; 0: none
  std::string_view page;      // the code page the mark names; empty for none known
  std::uint32_t records = 0;  // as its header counts them
};
struct TablesInfo {
  std::string_view folder;            // as --tables gave it; empty for the working folder
  std::span<const TableInfo> tables;  // each table, in the order of their names
  std::string_view number;            // the invoice's Nr= value, as the invoice would have it
  std::uint32_t positions = 0;
  std::size_t warnings = 0;
  // Where no table has a mark: how each Polish code page reads the bytes beyond ASCII.
  std::size_t non_ascii = 0;
  std::span<const LettersInCodePage> letters;  // empty where a table names its code page
};
// The folder, a line for each table (its records and its code-page mark), the
// invoice's number and positions, the warnings, and, where no table names its code
// page, what each Polish code page reads as letters and the option to type.
void print_tables_info(const TablesInfo& info);

// Standard error: --strict failed the run for its warnings; the file stays as it was.
void strict_failed(Diagnostics& diagnostics, std::string_view output_path, std::size_t warnings);

// The usage line, which --help starts with and a refused command line is told with.
constexpr std::string_view kUsageLine = "Uzycie: invoice-export [OPCJE] PLIK";

// Where a refused option, path or setting was read, which its message names: the
// command line, told after its usage line (the program's or the batch file's), or a
// line of the shop's settings file, named before the reason.
struct Source {
  std::string_view usage_line;
  std::string where;  // the settings file's line; empty for the command line
};

// Standard error, for an option that is refused, after what source says. An unknown
// option names the option it was probably meant as (suggestion), or, where it may be
// a file's name, the path to type instead; and --help.
void unknown_option(Diagnostics& diagnostics, const Source& source, std::string_view argument,
                    std::string_view suggestion, std::string_view path);
// An option that needs a value was given none.
void missing_option_value(Diagnostics& diagnostics, const Source& source, std::string_view option);
// An option that takes no value was given one.
void option_takes_no_value(Diagnostics& diagnostics, const Source& source, std::string_view option);
// A value the option does not accept: what it was probably meant as (suggestion, when
// any), and the values accepted.
void bad_option_value(Diagnostics& diagnostics, const Source& source, std::string_view option,
                      std::string_view value, std::string_view suggestion,
                      std::string_view accepted);
// An option given where it does not belong; instead says where it goes.
void option_not_here(Diagnostics& diagnostics, const Source& source, std::string_view option,
                     std::string_view instead);
// The batch file takes three paths at most; a name with a space wants quotes.
void too_many_paths(Diagnostics& diagnostics, const Source& source, std::string_view argument);
// A log named by a relative path with a folder: a full path or a bare name is wanted.
void log_place_refused(Diagnostics& diagnostics, const Source& source, std::string_view log,
                       std::string_view full_path_form);

// The shop's settings file, on standard error: it cannot be read, or (too_large) it is
// far larger than any settings file.
void settings_unreadable(Diagnostics& diagnostics, std::string_view file,
                         const platform::Error& error, bool too_large);
// A setting the file may not hold: the one probably meant, when any, and those it may.
void unknown_setting(Diagnostics& diagnostics, const Source& source, std::string_view name,
                     std::string_view meant, std::string_view names);
// A line that is no NAME=value.
void setting_without_equals(Diagnostics& diagnostics, const Source& source, std::string_view names);
// A path setting that is no full path; full_path_form shows one.
void setting_not_full_path(Diagnostics& diagnostics, const Source& source, std::string_view name,
                           std::string_view value, std::string_view full_path_form);

// The run's log, on standard error: the log's name leads to the invoice file or to a
// table, which a record would spoil.
void log_is_output(Diagnostics& diagnostics, std::string_view log);
void log_is_table(Diagnostics& diagnostics, std::string_view log, std::string_view table_name);
// The run's record could not be added to the log; the exit status stays what the
// invoice file says.
void log_not_written(Diagnostics& diagnostics, std::string_view log, const platform::Error& error);

// What the batch file says when the run ends: on standard output where the invoice
// was written; on standard error that it was not, or, when the batch file's command
// line or settings were refused, that the export did not start.
void launcher_exported(Diagnostics& diagnostics, std::string_view invoice);
void launcher_failed(Diagnostics& diagnostics, std::string_view invoice);
void launcher_refused(Diagnostics& diagnostics);

// Standard output, for a program started in a window of its own without its file's
// path (by a double-click): in Polish, what the program is and how to run it.
void explain_program();

// How long a window a person opened stays open after the run, for its last lines to be
// read: until a key is pressed, or this long.
constexpr std::chrono::seconds kWindowStays{30};

// Standard output: that the window closes after kWindowStays or at a key; then waits.
void wait_before_window_closes();

// Standard output, for --help (and /? where that asks for help) and --version: the text
// as it is, its lines ended as the system's own text is (LF or CR LF).
void print_text(std::string_view text);

}  // namespace report
