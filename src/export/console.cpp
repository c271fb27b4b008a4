// The program's console messages. Like the invoice file, every message line ends with
// CR LF; names and the system's words go to each stream as platform::console_text
// gives them. --help and --version end their lines as the system's own text does.
#include "export/console.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "export/version.hpp"
#include "platform/process.hpp"

namespace invoice_export {
namespace {

using platform::Stream;

constexpr std::string_view kLineEnd = "\r\n";

// A message goes out in one write, so that lines of concurrent runs sharing a log
// never interleave within a line.
void put_line(Stream stream, std::initializer_list<std::string_view> parts) {
  std::string line;
  for (const std::string_view part : parts) line += part;
  line += kLineEnd;
  platform::write_console(stream, line);
}

// --help and --version: standard output, lines ended as the system's own text is.
void print_text(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (const std::string_view line : lines) {
    text += line;
    text += platform::text_line_end();
  }
  platform::write_console(Stream::out, text);
}

// Why a file could not be opened, read or written, in the messages' words; the
// system's own words where the program has none.
std::string reason(Stream stream, const platform::Error& error) {
  using platform::Problem;
  switch (error.problem) {
    case Problem::none:
      return {};
    case Problem::no_such_file:
      return "brak pliku";
    case Problem::no_such_folder:
      return "brak folderu";
    case Problem::no_permission:
      return "brak uprawnien";
    case Problem::is_folder:
      return "to jest folder";
    case Problem::not_regular_file:
      return "to nie jest zwykly plik";
    case Problem::in_use:
      return "plik uzywany przez inny program";
    case Problem::disk_full:
      return "brak miejsca na dysku";
    case Problem::pipe_closed:
      return "odbiorca zamknal potok";
    case Problem::already_exists:
      return "plik juz istnieje";
    case Problem::other:
      break;
  }
  return platform::console_text(stream, platform::system_words(error.code));
}

std::string decimal(std::uint64_t number) {
  char digits[24];
  const char* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  return {digits, static_cast<std::size_t>(end - digits)};
}

}  // namespace

void report_missing_argument() {
  platform::write_console(Stream::out,
                          "Brak parametru - nazwa pliku wyj\x9e"
                          "ciowego");
  put_line(Stream::err, {"Brak parametru: nazwa pliku wyjsciowego (invoice-export --help)"});
}

void report_cannot_open(std::string_view file_name, const platform::Error& error) {
  put_line(Stream::out, {"Niemozliwe otwarcie ", platform::console_text(Stream::out, file_name)});
  put_line(Stream::err, {"Niemozliwe otwarcie ", platform::console_text(Stream::err, file_name),
                         ": ", reason(Stream::err, error)});
}

void report_ambiguous_table(std::string_view table_name, std::span<const std::string> matches) {
  std::string names;
  for (const std::string& match : matches) {
    names += names.empty() ? "" : ", ";
    names += match;
  }
  put_line(Stream::out, {"Niemozliwe otwarcie ", table_name});
  put_line(Stream::err, {"Niemozliwe otwarcie ", table_name, ": niejednoznaczna nazwa (",
                         platform::console_text(Stream::err, names), ")"});
}

void report_failure(std::string_view problem, std::string_view file_name) {
  put_line(Stream::err, {problem, " ", platform::console_text(Stream::err, file_name)});
}

void report_failure(std::string_view problem, std::string_view file_name,
                    const platform::Error& error) {
  put_line(Stream::err, {problem, " ", platform::console_text(Stream::err, file_name), ": ",
                         reason(Stream::err, error)});
}

void report_out_of_memory(std::string_view output_path) {
  constexpr std::string_view kProblem = "Brak pamieci na fakture ";
  std::array<char, 1024> line{};
  const std::size_t path_length =
      std::min(output_path.size(), line.size() - kProblem.size() - kLineEnd.size());
  char* end = std::copy(kProblem.begin(), kProblem.end(), line.data());
  end = std::copy_n(output_path.begin(), path_length, end);
  end = std::copy(kLineEnd.begin(), kLineEnd.end(), end);
  platform::write_console(Stream::err, {line.data(), static_cast<std::size_t>(end - line.data())});
}

void report_output_is_table(std::string_view output_path, std::string_view table_name) {
  put_line(Stream::err, {"Plik wyjsciowy ", platform::console_text(Stream::err, output_path),
                         " to tabela ", table_name});
}

void warn_missing_field(std::string_view field_name, std::string_view table_name) {
  put_line(Stream::err, {"Brak pola ", field_name, " w ", table_name});
}

void warn_zero_quantity(std::uint64_t position) {
  put_line(Stream::err, {"Zerowa ilosc w pozycji ", decimal(position)});
}

void warn_line_break(std::string_view field_name, std::uint64_t position) {
  const std::string where = position == 0 ? "w naglowku" : "w pozycji " + decimal(position);
  put_line(Stream::err, {"Koniec linii zamieniony na spacje: ", field_name, " ", where});
}

void print_usage() {
  print_text({"Uzycie: invoice-export PLIK",
              "Zapisuje fakture z tabel dfaktura.dbf, dpozycja.dbf i dtowar.dbf z biezacego",
              "folderu do pliku tekstowego PLIK: sekcja [Naglowek], potem [Poz1], [Poz2]...",
              "Plik powstaje w calosci albo wcale; kod wyjscia 0 oznacza cala fakture.", "",
              "  --help     ten opis", "  --version  wersja programu",
              "Plik o nazwie --help lub --version: ./--help"});
}

void print_version() {
  const std::string name = "invoice-export " + std::string(kVersion);
  print_text({name, kCopyright,
              "Licencja MIT: wolno uzywac, kopiowac, zmieniac i rozpowszechniac; bez gwarancji."});
}

}  // namespace invoice_export
