// The program's console messages. Like the invoice file, every message line ends with
// CR LF; names and the system's words go to each stream as platform::console_text
// gives them. --help and --version end their lines as the system's own text does.
#include "export/console.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "export/code_page.hpp"
#include "export/version.hpp"
#include "platform/process.hpp"

namespace invoice_export {
namespace {

using platform::Stream;

constexpr std::string_view kLineEnd = "\r\n";

// Whether standard output carries the invoice, and its messages go to standard error.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): one run's setting
bool invoice_on_standard_output = false;

// A message goes out in one write, so that lines of concurrent runs sharing a log
// never interleave within a line.
void put_line(Stream stream, std::initializer_list<std::string_view> parts) {
  std::string line;
  for (const std::string_view part : parts) line += part;
  line += kLineEnd;
  if (invoice_on_standard_output) stream = Stream::err;
  platform::write_console(stream, line);
}

// How a control byte of a name shows in a message; nothing for any other byte.
std::string_view escape_of(char c, std::array<char, 4>& room) {
  switch (c) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      break;
  }
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte != 0x7F) return {};
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  room = {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
  return {room.data(), room.size()};
}

// A name as a message shows it: its control bytes escaped, then in the stream's code
// page.
std::string name_for(Stream stream, std::string_view name) {
  std::string escaped;
  std::array<char, 4> room{};
  for (const char c : name) {
    const std::string_view escape = escape_of(c, room);
    if (escape.empty()) {
      escaped.push_back(c);
    } else {
      escaped += escape;
    }
  }
  return platform::console_text(stream, escaped);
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
    case Problem::keeps_changing:
      return "plik uzywany przez inny program";
    case Problem::too_many_links:
      return platform::console_text(stream,
                                    platform::system_words(platform::too_many_links_code()));
    case Problem::unsupported:
    case Problem::other:
      break;
  }
  return platform::console_text(stream, platform::system_words(error.code));
}

// Warnings given in this run, for --strict.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): one run's count
std::size_t warning_count = 0;

void warn(std::initializer_list<std::string_view> parts) {
  ++warning_count;
  put_line(Stream::err, parts);
}

// Bytes of a table shown in a message: printable ASCII as it is, anything else (a
// letter of the tables' code page, a control byte) as "?".
std::string shown(std::string_view bytes) {
  std::string text(bytes);
  for (char& c : text) {
    if (c < ' ' || c > '~') c = '?';
  }
  return text;
}

// Bytes without the spaces that fill a field out.
std::string_view trimmed(std::string_view bytes) {
  const std::size_t first = bytes.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return bytes.substr(first, bytes.find_last_not_of(' ') - first + 1);
}

std::string decimal(std::uint64_t number) {
  char digits[24];
  const char* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  return {digits, static_cast<std::size_t>(end - digits)};
}

// A byte as 0x and two hexadecimal digits.
std::string hex(unsigned char byte) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  return {'0', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
}

// Where in the invoice a value is: "w naglowku", or "w pozycji <n>".
std::string where(std::uint64_t position) {
  return position == 0 ? "w naglowku" : "w pozycji " + decimal(position);
}

}  // namespace

void send_standard_output_to_error() { invoice_on_standard_output = true; }

void report_missing_argument() {
  platform::write_console(Stream::out,
                          "Brak parametru - nazwa pliku wyj\x9e"
                          "ciowego");
  put_line(Stream::err, {"Brak parametru: nazwa pliku wyjsciowego (invoice-export --help)"});
}

void report_cannot_open(std::string_view file_name, const platform::Error& error) {
  put_line(Stream::out, {"Niemozliwe otwarcie ", name_for(Stream::out, file_name)});
  put_line(Stream::err, {"Niemozliwe otwarcie ", name_for(Stream::err, file_name), ": ",
                         reason(Stream::err, error)});
}

void report_ambiguous_table(std::string_view table_name, std::span<const std::string> matches) {
  std::string names;
  for (const std::string& match : matches) {
    names += names.empty() ? "" : ", ";
    names += match;
  }
  put_line(Stream::out, {"Niemozliwe otwarcie ", table_name});
  put_line(Stream::err, {"Niemozliwe otwarcie ", table_name, ": niejednoznaczna nazwa (",
                         name_for(Stream::err, names), ")"});
}

void report_failure(std::string_view problem, std::string_view file_name) {
  put_line(Stream::err, {problem, " ", name_for(Stream::err, file_name)});
}

void report_failure(std::string_view problem, std::string_view file_name,
                    const platform::Error& error) {
  put_line(Stream::err,
           {problem, " ", name_for(Stream::err, file_name), ": ", reason(Stream::err, error)});
}

void report_commit_failure(std::string_view output_path, const platform::Error& error,
                           bool left_partial, std::string_view left_behind) {
  const std::string name = name_for(Stream::err, output_path);
  const std::string why = reason(Stream::err, error);
  if (left_partial) {
    put_line(Stream::err, {kWriteFailed, " ", name, ": ", why, "; plik zapisany tylko w czesci"});
  } else if (!left_behind.empty()) {
    put_line(Stream::err, {kWriteFailed, " ", name, ": ", why, "; pozostal plik ",
                           name_for(Stream::err, left_behind)});
  } else {
    put_line(Stream::err, {kWriteFailed, " ", name, ": ", why});
  }
}

void report_out_of_memory(std::string_view output_path) {
  constexpr std::string_view kProblem = "Brak pamieci na fakture ";
  std::array<char, 1024> line{};
  std::array<char, 4> room{};
  char* end = std::copy(kProblem.begin(), kProblem.end(), line.data());
  // The path escaped as name_for does, without allocating, as far as the line has room.
  const char* const last = line.data() + line.size() - room.size() - kLineEnd.size();
  for (const char c : output_path) {
    if (end > last) break;
    const std::string_view escape = escape_of(c, room);
    if (escape.empty()) {
      *end++ = c;
    } else {
      end = std::copy(escape.begin(), escape.end(), end);
    }
  }
  end = std::copy(kLineEnd.begin(), kLineEnd.end(), end);
  platform::write_console(Stream::err, {line.data(), static_cast<std::size_t>(end - line.data())});
}

void report_output_is_table(std::string_view output_path, std::string_view table_name) {
  put_line(Stream::err,
           {"Plik wyjsciowy ", name_for(Stream::err, output_path), " to tabela ", table_name});
}

void warn_missing_field(std::string_view field_name, std::string_view table_name) {
  warn({"Brak pola ", field_name, " w ", table_name});
}

void warn_zero_quantity(std::uint64_t position) {
  warn({"Zerowa ilosc w pozycji ", decimal(position)});
}

void warn_line_break(std::string_view field_name, std::uint64_t position) {
  warn({"Koniec linii zamieniony na spacje: ", field_name, " ", where(position)});
}

void warn_record_counts(std::uint32_t goods, std::uint32_t positions) {
  warn({"Liczba rekordow dtowar.dbf (", decimal(goods), ") inna niz dpozycja.dbf (",
        decimal(positions), ")"});
}

void warn_no_positions() { warn({"Faktura bez pozycji"}); }

void warn_deleted_record(std::string_view table_name, std::uint64_t position) {
  warn({"Usuniety rekord ", table_name, " wyeksportowany ", where(position)});
}

void warn_unknown_payment(std::string_view method) {
  warn({"Nieznany sposob zaplaty \"", shown(trimmed(method)), "\": Platnosc= pusta"});
}

void warn_lower_case_payment(char letter, std::string_view word) {
  const char upper = static_cast<char>(letter - 'a' + 'A');
  warn({"Sposob zaplaty \"",
        {&letter, 1},
        "\" mala litera: Platnosc= pusta (",
        {&upper, 1},
        " to ",
        word,
        ")"});
}

void warn_not_a_date(std::string_view field_name, std::string_view written) {
  warn({"Niepoprawna data ", field_name, ": \"", shown(written), "\""});
}

void warn_not_a_number(std::string_view field_name, std::uint64_t position, std::string_view text,
                       double read) {
  char number[32];
  const char* const end = std::to_chars(number, number + sizeof number, read).ptr;
  const std::string read_text(number, static_cast<std::size_t>(end - number));
  warn({"Pole ", field_name, " ", where(position), " to nie liczba: \"", shown(trimmed(text)),
        "\" (odczytano ", read_text, ")"});
}

std::size_t warnings_given() { return warning_count; }

void forget_warnings() { warning_count = 0; }

void report_unconvertible(unsigned char byte, std::string_view from, std::string_view to,
                          std::string_view field_name, std::uint64_t position) {
  put_line(Stream::err, {"Znak ", hex(byte), " (", from, ") w polu ", field_name, " ",
                         where(position), " nie do zapisania w ", to});
}

void report_no_code_page_mark() {
  put_line(Stream::err, {"Brak znacznika strony kodowej w tabelach: podaj --from-code"});
}

void report_unknown_code_page_mark(std::string_view table_name, unsigned char mark) {
  put_line(Stream::err, {"Nieznany znacznik strony kodowej ", hex(mark), " w ", table_name,
                         ": podaj --from-code"});
}

void report_code_pages_differ(std::string_view first_table, std::string_view first_page,
                              std::string_view second_table, std::string_view second_page) {
  put_line(Stream::err, {"Tabele w roznych kodach (", first_table, ": ", first_page, ", ",
                         second_table, ": ", second_page, "): podaj --from-code"});
}

void report_strict(std::string_view output_path, std::size_t warnings) {
  put_line(Stream::err, {"Tryb --strict: ostrzezenia (", decimal(warnings), "), plik ",
                         name_for(Stream::err, output_path), " bez zmian"});
}

constexpr std::string_view kUsageLine = "Uzycie: invoice-export [OPCJE] PLIK";

void report_unknown_option(std::string_view argument, std::string_view path) {
  put_line(Stream::err, {kUsageLine});
  put_line(Stream::err, {"Nieznana opcja ", name_for(Stream::err, argument),
                         " (plik o tej nazwie: ", name_for(Stream::err, path), ")"});
}

void report_missing_option_value(std::string_view option) {
  put_line(Stream::err, {kUsageLine});
  put_line(Stream::err, {"Brak wartosci opcji ", option});
}

void report_option_takes_no_value(std::string_view option) {
  put_line(Stream::err, {kUsageLine});
  put_line(Stream::err, {"Opcja ", option, " nie przyjmuje wartosci"});
}

void report_bad_option_value(std::string_view option, std::string_view value,
                             std::string_view accepted) {
  put_line(Stream::err, {kUsageLine});
  put_line(Stream::err, {"Niepoprawna wartosc ", option, "=", name_for(Stream::err, value),
                         "; dozwolone: ", accepted});
}

namespace {

// The usage text's lines are at most this wide, for a console of 80 columns.
constexpr std::size_t kUsageWidth = 80;

// An option's line in the usage text whose description ends with the list of code
// pages, broken into lines of the usage text's width; the lines after the first start
// under the description, option_column spaces in.
std::string code_pages_usage(std::string_view start, std::size_t option_column) {
  const std::string list = code_page_list(CodePages::all, " albo ");
  std::string text(start);
  std::size_t line_begin = 0;
  for (std::size_t word = 0; word < list.size();) {
    const std::size_t word_end = std::min(list.find(' ', word), list.size());
    const std::size_t word_size = word_end - word;
    if (text.size() - line_begin + 1 + word_size > kUsageWidth) {
      text += platform::text_line_end();
      line_begin = text.size();
      text.append(option_column, ' ');
    } else if (text.back() != ' ') {
      text += ' ';
    }
    text.append(list, word, word_size);
    word = word_end + 1;
  }
  return text;
}

}  // namespace

void print_usage() {
  const std::string to_code = code_pages_usage("  --to-code=KOD     PLIK w kodzie KOD:", 20);
  print_text(
      {kUsageLine, "Zapisuje fakture z tabel dfaktura.dbf, dpozycja.dbf i dtowar.dbf z biezacego",
       "folderu do pliku tekstowego PLIK: sekcja [Naglowek], potem [Poz1], [Poz2]...",
       "Plik powstaje w calosci albo wcale; kod wyjscia 0 oznacza cala fakture.", "",
       "Opcje, przed PLIKIEM, jako --nazwa=wartosc albo --nazwa wartosc:",
       "  --tables=FOLDER   tabele z FOLDERU zamiast z biezacego folderu", to_code,
       "  --from-code=KOD   kod tabel (bez tej opcji: ze znacznika w tabelach)",
       "  --warnings        ostrzezenia o tym, co w tabelach wyglada na blad",
       "  --strict          ostrzezenia, a kazde konczy eksport kodem 1 bez zmiany PLIKU",
       "  --no-clobber      istniejacy PLIK nie jest zastepowany", "  --help            ten opis",
       "  --version         wersja programu", "  --                koniec opcji",
       "Plik o nazwie zaczynajacej sie od -: ./-nazwa albo -- -nazwa"});
}

void print_version() {
  const std::string name = "invoice-export " + std::string(kVersion);
  print_text({name, kCopyright,
              "Licencja MIT: wolno uzywac, kopiowac, zmieniac i rozpowszechniac; bez gwarancji."});
}

}  // namespace invoice_export
