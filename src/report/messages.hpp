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

// Standard output, with no line end: "Brak parametru - nazwa pliku wyj", the byte 0x9E
// (s with acute accent in the Mazovia code page) and "ciowego", as scripts know it;
// then standard error: "Brak parametru: nazwa pliku wyjsciowego (invoice-export
// --help)", the line that says why the status is 1, on a line of its own where both
// streams are one terminal.
void missing_argument(Diagnostics& diagnostics);

// Standard output: "Niemozliwe otwarcie <name>", the line scripts know; then standard
// error: the same with the reason, "Niemozliwe otwarcie <name>: <reason>".
void cannot_open(Diagnostics& diagnostics, std::string_view file_name,
                 const platform::Error& error);

// As cannot_open, for the invoice file: a missing folder is named, "brak folderu
// <folder>", the folder part of the path as typed.
void cannot_open_output(Diagnostics& diagnostics, std::string_view path,
                        const platform::Error& error);

// As cannot_open, for one of the tables, read from folder: a table that is
// not there is missing "w folderze <folder>", and with suggest_tables_option (the
// working folder, which holds none of the tables) the reason adds "(tabele z innego
// folderu: --tables=FOLDER)"; one held by another program after the run waited for it says
// "(czekano <n> s)".
void cannot_open_table(Diagnostics& diagnostics, std::string_view table_name,
                       std::string_view folder, bool suggest_tables_option,
                       const platform::Error& error, std::chrono::seconds waited);

// As cannot_open, for a table name that several files in the working folder
// match when letter case is ignored: the reason names them.
void ambiguous_table(Diagnostics& diagnostics, std::string_view table_name,
                     std::span<const std::string> matches);

// As cannot_open, for the folder of --tables when it names something else:
// "Niemozliwe otwarcie <path>: to nie jest folder".
void not_a_folder(Diagnostics& diagnostics, std::string_view path);

// Standard error: "<problem> <name>", for failures that have no message on standard
// output, so that a calling script sees why the exit status is 1; with an error,
// "<problem> <name>: <reason>".
void failure(Diagnostics& diagnostics, std::string_view problem, std::string_view file_name);
void failure(Diagnostics& diagnostics, std::string_view problem, std::string_view file_name,
             const platform::Error& error);

// The problems failure names.
constexpr std::string_view kWriteFailed = "Blad zapisu";
constexpr std::string_view kReadFailed = "Blad odczytu";
constexpr std::string_view kTableIncomplete = "Niepelna tabela";
constexpr std::string_view kHeaderDamaged = "Uszkodzony naglowek";
constexpr std::string_view kNoRecord = "Brak rekordu w";

// Standard error: "Blad zapisu <path>: <reason>", the invoice could not be written or
// put in place. The reason says "(czekano <n> s)" after it when another program's
// lock was waited for, and "(plik roboczy w <folder>)" when the scratch file the
// invoice waited in failed; then "; plik zapisany tylko czesciowo" when a file written
// in place was left with part of the invoice, "; faktura zapisana, ale moze nie
// przetrwac zaniku zasilania" when the whole invoice is in place but could not be
// forced onto the disk, and "; pozostal plik <name>" when a temporary file could not
// be taken away.
void commit_failure(Diagnostics& diagnostics, std::string_view output_path,
                    const platform::Error& error, const Aftermath& left);

// Standard error: "Tabela <table> zmieniona w trakcie odczytu: odczyt od nowa", a table
// changed while the run read it, which then reads every table again; and "Blad odczytu
// <table>: tabela zmieniana w trakcie odczytu (czytana <n> razy)" when it kept
// changing, and the run gave up.
void table_read_again(Diagnostics& diagnostics, std::string_view table_name);
void table_kept_changing(Diagnostics& diagnostics, std::string_view table_name, int attempts);

// Standard error: "Brak pamieci na fakture <path>" ("Brak pamieci" for a look at the
// tables, with no path): memory ran out; whatever was allocated is gone, so the line
// is put together without allocating.
void out_of_memory(std::string_view output_path);

// Standard error: "Plik wyjsciowy <path> to tabela <table>".
void output_is_table(Diagnostics& diagnostics, std::string_view output_path,
                     std::string_view table_name);

// Warnings, on standard error; they change neither the file nor the exit status, and
// --no-warnings keeps them off standard error (--strict counts them all the same).
// "Brak pola <field> w <table>": the export reads a field the table lacks.
void warn_missing_field(Diagnostics& diagnostics, std::string_view field_name,
                        std::string_view table_name);
// "Zerowa ilosc w pozycji <n>": the unit price of that position is a division by 0.
void warn_zero_quantity(Diagnostics& diagnostics, std::uint64_t position);
// "Koniec linii zamieniony na spacje: <field> w pozycji <n>" (or "w naglowku" for
// position 0): a CR or LF byte of the value went into the file as a space.
void warn_line_break(Diagnostics& diagnostics, std::string_view field_name, std::uint64_t position);

// The checks of what is probably wrong in the tables, made unless --no-warnings
// turns them off without --strict; as above, position 0 is the header.
// "Liczba rekordow w dtowar.dbf (<g>) inna niz w dpozycja.dbf (<p>)"
void warn_record_counts(Diagnostics& diagnostics, std::uint32_t goods, std::uint32_t positions);
// "Faktura bez pozycji"
void warn_no_positions(Diagnostics& diagnostics);
// "Usuniety rekord z <table> wyeksportowany w pozycji <n>" (or "w naglowku")
void warn_deleted_record(Diagnostics& diagnostics, std::string_view table_name,
                         std::uint64_t position);
// "Nieznany sposob zaplaty "<method>": Platnosc= pusta"
void warn_unknown_payment(Diagnostics& diagnostics, std::string_view method);
// "Sposob zaplaty "p" mala litera: Platnosc= pusta (P to przelew)"
void warn_lower_case_payment(Diagnostics& diagnostics, char letter, std::string_view word);
// "Niepoprawna data <field>: "<written>""
void warn_not_a_date(Diagnostics& diagnostics, std::string_view field_name,
                     std::string_view written);
// "Pole <field> w pozycji <n> nie jest liczba: "<text>" (odczytano <number>)"
void warn_not_a_number(Diagnostics& diagnostics, std::string_view field_name,
                       std::uint64_t position, std::string_view text, double read);
// Table bytes in these show as "?" unless printable ASCII.

// "Pominieto argumenty po nazwie pliku: <arguments>": what follows the invoice file's
// path is not read; a warning of the command line, which --no-warnings keeps off
// standard error and --strict does not count.
void warn_ignored_arguments(Diagnostics& diagnostics, std::span<const char* const> arguments);

// Failures of the code-page conversion, on standard error.
// "Znak 0x<NN> (<from>) w polu <field> w pozycji <n> nie do zapisania w <to>: " and
// why: "<to> nie ma znaku <letter> (U+<code point>)", the byte's letter in the source
// code page (shown as the stream takes names); or, for a byte that is no letter of the
// source at all (code point 0), "w <from> ten bajt nie jest znakiem". When the tables'
// marks name another code page than --from-code did (marked), "; tabele maja znacznik
// <marked>" follows: --from-code is probably wrong.
void unconvertible(Diagnostics& diagnostics, unsigned char byte, std::string_view from,
                   std::string_view to, std::string_view field_name, std::uint64_t position,
                   char16_t code_point, std::string_view marked);

// How many of the tables' bytes beyond ASCII are Polish letters in a code page.
struct PolishLetters {
  std::string_view code_page;
  std::size_t count = 0;
};

// "Brak znacznika strony kodowej w tabelach: podaj --from-code (<hint>)": the hint
// says, for each code page of letters, how many of the non_ascii bytes of the tables'
// texts it reads as Polish letters ("znaki spoza ASCII czytane jako polskie litery: cp852 37 z 37,
// ..."), or that the texts are ASCII, which every code page reads alike; then the option to type
// for the code page that reads the most ("; wpisz --from-code=cp852").
void no_code_page_mark(Diagnostics& diagnostics, std::size_t non_ascii,
                       std::span<const PolishLetters> letters);
// "Nieznany znacznik strony kodowej 0x<NN> w <table>: podaj --from-code"
void unknown_code_page_mark(Diagnostics& diagnostics, std::string_view table_name,
                            unsigned char mark);
// "Tabele w roznych stronach kodowych (<table>: <page>, <table>: <page>): podaj
// --from-code"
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
  std::span<const PolishLetters> letters;  // empty where a table names its code page
};
//   Tabele w folderze <folder>:
//     dfaktura.dbf  rekordow: 1, strona kodowa: 0x64 = cp852
//   Faktura Nr=<number>, pozycji: <n>
//   Ostrzezenia: <n>
// and, where no table names its code page, what each reads as Polish letters and the
// option to type.
void print_tables_info(const TablesInfo& info);

// "Tryb --strict: ostrzezenia (<n>), plik <path> bez zmian": --strict failed the run.
void strict_failed(Diagnostics& diagnostics, std::string_view output_path, std::size_t warnings);

// The usage line, which --help starts with and a refused command line is told with.
constexpr std::string_view kUsageLine = "Uzycie: invoice-export [OPCJE] PLIK";

// Where a refused option, path or setting was read, which its message names: the
// command line, told after its usage line (the program's or the batch file's), or a
// line of the shop's settings file, named before the reason ("Plik ustawien <file>,
// wiersz <n>: ...").
struct Source {
  std::string_view usage_line;
  std::string where;  // the settings file's line; empty for the command line
};

// Standard error, for an option that is refused, after what source says.
// "Nieznana opcja <argument> (czy chodzi o <suggestion>? wszystkie opcje: --help)" for
// an option mistyped, else "Nieznana opcja <argument> (jesli to nazwa pliku, wpisz
// <path>; wszystkie opcje: --help)", or with no path "Nieznana opcja <argument>
// (wszystkie opcje: --help)".
void unknown_option(Diagnostics& diagnostics, const Source& source, std::string_view argument,
                    std::string_view suggestion, std::string_view path);
// "Brak wartosci opcji <option>"
void missing_option_value(Diagnostics& diagnostics, const Source& source, std::string_view option);
// "Opcja <option> nie przyjmuje wartosci"
void option_takes_no_value(Diagnostics& diagnostics, const Source& source, std::string_view option);
// "Niepoprawna wartosc <option>=<value> (czy chodzi o <suggestion>?); dozwolone:
// <accepted>", without the question when there is no suggestion.
void bad_option_value(Diagnostics& diagnostics, const Source& source, std::string_view option,
                      std::string_view value, std::string_view suggestion,
                      std::string_view accepted);
// "Opcja <option> jest tu niedozwolona: <instead>", instead saying where it goes.
void option_not_here(Diagnostics& diagnostics, const Source& source, std::string_view option,
                     std::string_view instead);
// "Za duzo argumentow (<argument>): najwyzej trzy sciezki; nazwe ze spacja ujmij w
// cudzyslow": the batch file takes three paths at most.
void too_many_paths(Diagnostics& diagnostics, const Source& source, std::string_view argument);
// "Dziennik <log>: podaj pelna sciezke (<form>) albo sama nazwe pliku"
void log_place_refused(Diagnostics& diagnostics, const Source& source, std::string_view log,
                       std::string_view full_path_form);

// The shop's settings file, on standard error.
// "Plik ustawien <file>: <reason>", or "...: za duzy" for one far larger than any
// settings file.
void settings_unreadable(Diagnostics& diagnostics, std::string_view file,
                         const platform::Error& error, bool too_large);
// "<where>: nieznane ustawienie <name> (czy chodzi o <meant>? dozwolone: <names>)", or
// without the question.
void unknown_setting(Diagnostics& diagnostics, const Source& source, std::string_view name,
                     std::string_view meant, std::string_view names);
// "<where>: brak znaku = (wpisz NAZWA=wartosc; dozwolone: <names>)"
void setting_without_equals(Diagnostics& diagnostics, const Source& source, std::string_view names);
// "<where>: <name>=<value> nie jest pelna sciezka (<form>)"
void setting_not_full_path(Diagnostics& diagnostics, const Source& source, std::string_view name,
                           std::string_view value, std::string_view full_path_form);

// The run's log, on standard error.
// "Dziennik <log> to plik faktury: podaj inna nazwe dziennika", and "Dziennik <log> to
// tabela <table>: podaj inna nazwe dziennika": the log would spoil that file.
void log_is_output(Diagnostics& diagnostics, std::string_view log);
void log_is_table(Diagnostics& diagnostics, std::string_view log, std::string_view table_name);
// "Blad zapisu dziennika <log>: <reason>": the run's line could not be added; the exit
// status stays what the invoice file says.
void log_not_written(Diagnostics& diagnostics, std::string_view log, const platform::Error& error);

// What the batch file says when the run ends: on standard output "Faktura zapisana w
// <invoice>"; on standard error "Faktura nie zostala wyeksportowana do <invoice>", or,
// when its command line or settings were refused, "Eksport nie zostal uruchomiony
// (powod wyzej): popraw polecenie albo plik ustawien".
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
