// The program's console messages. Like the invoice file, every message line ends with CR LF.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.hpp"

namespace invoice_export {

// Standard output, with no line end: "Brak parametru - nazwa pliku wyj", the byte 0x9E
// (s with acute accent in the Mazovia code page) and "ciowego", as scripts know it;
// then standard error: "Brak parametru: nazwa pliku wyjsciowego (invoice-export
// --help)", the line that says why the status is 1.
void report_missing_argument();

// Standard output: "Niemozliwe otwarcie <name>", the line scripts know; then standard
// error: the same with the reason, "Niemozliwe otwarcie <name>: <reason>".
void report_cannot_open(std::string_view file_name, const platform::Error& error);

// As report_cannot_open, for a table name that several files in the working folder
// match when letter case is ignored: the reason names them.
void report_ambiguous_table(std::string_view table_name, std::span<const std::string> matches);

// Standard error: "<problem> <name>", for failures that have no message on standard
// output, so that a calling script sees why the exit status is 1; with an error,
// "<problem> <name>: <reason>".
void report_failure(std::string_view problem, std::string_view file_name);
void report_failure(std::string_view problem, std::string_view file_name,
                    const platform::Error& error);

// The problems report_failure names.
constexpr std::string_view kWriteFailed = "Blad zapisu";
constexpr std::string_view kReadFailed = "Blad odczytu";
constexpr std::string_view kTableIncomplete = "Niepelna tabela";
constexpr std::string_view kHeaderDamaged = "Uszkodzony naglowek";
constexpr std::string_view kNoRecord = "Brak rekordu w";

// Standard error: "Brak pamieci na fakture <path>": memory ran out; whatever was
// allocated is gone, so the line is put together without allocating.
void report_out_of_memory(std::string_view output_path);

// Standard error: "Plik wyjsciowy <path> to tabela <table>".
void report_output_is_table(std::string_view output_path, std::string_view table_name);

// Warnings, on standard error; they change neither the file nor the exit status.
// "Brak pola <field> w <table>": the export reads a field the table lacks.
void warn_missing_field(std::string_view field_name, std::string_view table_name);
// "Zerowa ilosc w pozycji <n>": the unit price of that position is a division by 0.
void warn_zero_quantity(std::uint64_t position);
// "Koniec linii zamieniony na spacje: <field> w pozycji <n>" (or "w naglowku" for
// position 0): a CR or LF byte of the value went into the file as a space.
void warn_line_break(std::string_view field_name, std::uint64_t position);

// Standard output, for --help (and /? where that asks for help) and --version (with the
// copyright and licence); lines end as the system's own text does, LF or CR LF.
void print_usage();
void print_version();

}  // namespace invoice_export
