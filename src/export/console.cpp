// The program's console messages. Lines on standard output end with CR LF, as the
// invoice file's do and as scripts know them; lines on standard error, --help and
// --version end as the system's own text does. Names and the system's words go to
// each stream as platform::console_text gives them, names with their control bytes escaped.
#include "export/console.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>

#include "export/code_page.hpp"
#include "export/version.hpp"
#include "platform/process.hpp"

namespace invoice_export {
namespace {

using platform::Stream;

// The line end of standard output.
constexpr std::string_view kOutputLineEnd = "\r\n";

std::string_view line_end(Stream stream) {
  return stream == Stream::out ? kOutputLineEnd : platform::text_line_end();
}

// Whether standard output carries the invoice, and its messages go to standard error.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): one run's setting
bool invoice_on_standard_output = false;

// A message goes out in one write, so that lines of concurrent runs sharing a log
// never interleave within a line.
void put_line(Stream stream, std::initializer_list<std::string_view> parts) {
  std::string line;
  for (const std::string_view part : parts) line += part;
  if (invoice_on_standard_output) stream = Stream::err;
  line += line_end(stream);
  platform::write_console(stream, line);
}

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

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
  room = {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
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

// Warnings given in this run, for --strict, and whether they reach standard error.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): one run's settings
std::size_t warning_count = 0;
bool warnings_shown = true;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

void warn(std::initializer_list<std::string_view> parts) {
  ++warning_count;
  if (warnings_shown) put_line(Stream::err, parts);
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
  return {'0', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
}

// A character below U+10000 as UTF-8.
std::string utf8_of(char16_t code_point) {
  const auto part = [](unsigned bits) { return static_cast<char>(bits); };
  if (code_point < 0x80) return {part(code_point)};
  if (code_point < 0x800)
    return {part(0xC0U | code_point >> 6U), part(0x80U | (code_point & 0x3FU))};
  return {part(0xE0U | code_point >> 12U), part(0x80U | (code_point >> 6U & 0x3FU)),
          part(0x80U | (code_point & 0x3FU))};
}

// A character's code point as Unicode writes it: U+ and at least four hexadecimal
// digits.
std::string unicode_name(char16_t code_point) {
  std::string digits;
  for (unsigned rest = code_point; rest != 0 || digits.size() < 4; rest >>= 4) {
    digits.insert(digits.begin(), kHexDigits[rest & 0xF]);
  }
  return "U+" + digits;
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
  // The line above has no end: on a terminal the next would run on from it.
  const std::string_view own_line =
      platform::output_and_error_share_terminal() ? platform::text_line_end() : "";
  put_line(Stream::err,
           {own_line, "Brak parametru: nazwa pliku wyjsciowego (invoice-export --help)"});
}

void report_cannot_open(std::string_view file_name, const platform::Error& error) {
  put_line(Stream::out, {"Niemozliwe otwarcie ", name_for(Stream::out, file_name)});
  put_line(Stream::err, {"Niemozliwe otwarcie ", name_for(Stream::err, file_name), ": ",
                         reason(Stream::err, error)});
}

void report_cannot_open_table(std::string_view table_name, std::string_view folder,
                              bool suggest_tables_option, const platform::Error& error,
                              std::chrono::seconds waited) {
  std::string why = reason(Stream::err, error);
  if (error.problem == platform::Problem::no_such_file) {
    why += " w folderze " + name_for(Stream::err, folder);
    if (suggest_tables_option) why += " (tabele z innego folderu: --tables=FOLDER)";
  }
  if (waited.count() != 0) {
    why += " (czekano " + decimal(static_cast<std::uint64_t>(waited.count())) + " s)";
  }
  put_line(Stream::out, {"Niemozliwe otwarcie ", table_name});
  put_line(Stream::err, {"Niemozliwe otwarcie ", table_name, ": ", why});
}

void report_not_a_folder(std::string_view path) {
  put_line(Stream::out, {"Niemozliwe otwarcie ", name_for(Stream::out, path)});
  put_line(Stream::err,
           {"Niemozliwe otwarcie ", name_for(Stream::err, path), ": to nie jest folder"});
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
                           const output::Aftermath& left) {
  std::string why = reason(Stream::err, error);
  if (left.waited.count() != 0) {
    why += " (czekano " + decimal(static_cast<std::uint64_t>(left.waited.count())) + " s)";
  }
  if (left.scratch_file) {
    why += " (plik roboczy w " + name_for(Stream::err, platform::scratch_folder()) + ")";
  }
  switch (left.path) {
    case output::Aftermath::Path::partly_written:
      why += "; plik zapisany tylko w czesci";
      break;
    case output::Aftermath::Path::not_synced:
      why += "; faktura zapisana, ale moze nie przetrwac zaniku zasilania";
      break;
    case output::Aftermath::Path::as_it_was:
      break;
  }
  if (!left.left_behind.empty())
    why += "; pozostal plik " + name_for(Stream::err, left.left_behind);
  put_line(Stream::err, {kWriteFailed, " ", name_for(Stream::err, output_path), ": ", why});
}

void report_out_of_memory(std::string_view output_path) {
  constexpr std::string_view kProblem = "Brak pamieci na fakture ";
  std::array<char, 1024> line{};
  const std::string_view end_of_line = line_end(Stream::err);
  std::array<char, 4> room{};
  char* end = std::copy(kProblem.begin(), kProblem.end(), line.data());
  // The path escaped as name_for does, without allocating, as far as the line has room.
  const char* const last = line.data() + line.size() - room.size() - end_of_line.size();
  for (const char c : output_path) {
    if (end > last) break;
    const std::string_view escape = escape_of(c, room);
    if (escape.empty()) {
      *end++ = c;
    } else {
      end = std::copy(escape.begin(), escape.end(), end);
    }
  }
  end = std::copy(end_of_line.begin(), end_of_line.end(), end);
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

void forget_warnings() {
  warning_count = 0;
  warnings_shown = true;
}

void show_warnings(bool shown) { warnings_shown = shown; }

void warn_ignored_arguments(std::span<const char* const> arguments) {
  if (!warnings_shown) return;
  std::string ignored;
  for (const char* argument : arguments) {
    ignored += ignored.empty() ? "" : " ";
    ignored += name_for(Stream::err, argument);
  }
  put_line(Stream::err, {"Pominieto argumenty po nazwie pliku: ", ignored});
}

void report_unconvertible(unsigned char byte, std::string_view from, std::string_view to,
                          std::string_view field_name, std::uint64_t position, char16_t code_point,
                          std::string_view marked) {
  std::string why = code_point == 0 ? "w " + std::string(from) + " ten bajt nie jest znakiem"
                                    : std::string(to) + " nie ma znaku " +
                                          platform::console_text(Stream::err, utf8_of(code_point)) +
                                          " (" + unicode_name(code_point) + ")";
  if (!marked.empty()) why += "; tabele maja znacznik " + std::string(marked);
  put_line(Stream::err, {"Znak ", hex(byte), " (", from, ") w polu ", field_name, " ",
                         where(position), " nie do zapisania w ", to, ": ", why});
}

void report_no_code_page_mark(std::size_t non_ascii, std::span<const PolishLetters> letters) {
  std::string hint;
  if (non_ascii == 0) {
    hint = "teksty tabel sa w ASCII: kazdy kod da ten sam plik; wpisz np. --from-code=";
  } else {
    hint = "polskie litery w tekstach:";
    for (const PolishLetters& page : letters) {
      hint += hint.ends_with(':') ? " " : ", ";
      hint += std::string(page.code_page) + " " + decimal(page.count) + " z " + decimal(non_ascii);
    }
    hint += "; wpisz --from-code=";
  }
  // The code page that reads the most of them as Polish letters comes first.
  hint += letters.empty() ? "cp852" : letters.front().code_page;
  put_line(Stream::err,
           {"Brak znacznika strony kodowej w tabelach: podaj --from-code (", hint, ")"});
}

void report_unknown_code_page_mark(std::string_view table_name, unsigned char mark) {
  put_line(Stream::err, {"Nieznany znacznik strony kodowej ", hex(mark), " w ", table_name,
                         ": podaj --from-code"});
}

void report_code_pages_differ(std::string_view first_table, std::string_view first_page,
                              std::string_view second_table, std::string_view second_page) {
  put_line(Stream::err, {"Tabele w roznych stronach kodowych (", first_table, ": ", first_page,
                         ", ", second_table, ": ", second_page, "): podaj --from-code"});
}

void print_tables_info(const TablesInfo& info) {
  std::string text;
  const auto line = [&text](std::initializer_list<std::string_view> parts) {
    for (const std::string_view part : parts) text += part;
    text += platform::text_line_end();
  };
  std::error_code error;
  const std::u8string working = std::filesystem::current_path(error).u8string();
  const std::string folder = !info.folder.empty() ? std::string(info.folder)
                             : error              ? std::string(".")
                                                  : std::string(working.begin(), working.end());
  line({"Tabele w folderze ", name_for(Stream::out, folder), ":"});
  for (const TableInfo& table : info.tables) {
    const std::string page = table.mark == 0 ? "brak znacznika"
                             : table.page.empty()
                                 ? hex(table.mark) + " = nieznana"
                                 : hex(table.mark) + " = " + std::string(table.page);
    // The names in a column: "dtowar.dbf" is the shortest by two letters.
    const std::string_view padding = "  ";
    line({"  ", table.name, padding.substr(0, 12 - std::min<std::size_t>(table.name.size(), 12)),
          "  rekordow: ", decimal(table.records), ", strona kodowa: ", page});
  }
  line({"Faktura Nr=", shown(info.number), ", pozycji: ", decimal(info.positions)});
  line({"Ostrzezenia: ", decimal(info.warnings)});
  if (info.letters.front().code_page.empty()) {
    platform::write_console(Stream::out, text);
    return;
  }
  if (info.non_ascii == 0) {
    line({"Teksty tabel sa w ASCII: kazda strona kodowa da ten sam plik."});
  } else {
    std::string counts;
    for (const PolishLetters& page : info.letters) {
      counts += counts.empty() ? "" : ", ";
      counts +=
          std::string(page.code_page) + " " + decimal(page.count) + " z " + decimal(info.non_ascii);
    }
    line({"Polskie litery w tekstach: ", counts});
  }
  line({"Z --to-code wpisz --from-code=", info.letters.front().code_page});
  platform::write_console(Stream::out, text);
}

void report_strict(std::string_view output_path, std::size_t warnings) {
  put_line(Stream::err, {"Tryb --strict: ostrzezenia (", decimal(warnings), "), plik ",
                         name_for(Stream::err, output_path), " bez zmian"});
}

constexpr std::string_view kUsageLine = "Uzycie: invoice-export [OPCJE] PLIK";

void report_unknown_option(std::string_view argument, std::string_view suggestion,
                           std::string_view path) {
  put_line(Stream::err, {kUsageLine});
  const std::string shown_argument = name_for(Stream::err, argument);
  if (!suggestion.empty()) {
    put_line(Stream::err, {"Nieznana opcja ", shown_argument, " (czy chodzi o ",
                           name_for(Stream::err, suggestion), "? wszystkie opcje: --help)"});
    return;
  }
  put_line(Stream::err, {"Nieznana opcja ", shown_argument, " (jesli to nazwa pliku, wpisz ",
                         name_for(Stream::err, path), "; wszystkie opcje: --help)"});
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
  print_text({kUsageLine,
              "Zapisuje fakture z tabel dfaktura.dbf, dpozycja.dbf i dtowar.dbf z biezacego",
              "folderu do pliku tekstowego PLIK: sekcja [Naglowek], potem [Poz1], [Poz2]...",
              "Plik powstaje w calosci albo wcale; kod wyjscia 0 oznacza cala fakture.",
              "",
              "Opcje (przed PLIKIEM albo po nim) jako --nazwa=wartosc albo --nazwa wartosc:",
              "  --tables=FOLDER   tabele z FOLDERU zamiast z biezacego folderu",
              to_code,
              "  --from-code=KOD   kod tabel (bez tej opcji: ze znacznika w tabelach)",
              "  --warnings        ostrzezenia o tym, co w tabelach wyglada na blad (jak bez",
              "                    opcji)",
              "  --no-warnings     bez ostrzezen",
              "  --strict          kazde ostrzezenie konczy eksport kodem 1 bez zmiany PLIKU",
              "  --no-clobber      istniejacy PLIK nie jest zastepowany",
              "  --no-sync         PLIK bez wymuszenia zapisu na dysk (moze nie przetrwac",
              "                    zaniku zasilania; dla plikow do wyrzucenia)",
              "  --info            co jest w tabelach (strona kodowa, rekordy, numer",
              "                    faktury, ostrzezenia); PLIK nie jest zapisywany",
              "  --help, -h        ten opis",
              "  --version         wersja programu",
              "  --                koniec opcji",
              "Plik o nazwie zaczynajacej sie od -: ./-nazwa albo -- -nazwa"});
}

void explain_and_wait() {
  // UTF-8, converted to the console's code page as names are: this text is for a
  // person at the window, with its letters.
  const std::string_view lines[] = {
      "",
      "invoice-export zapisuje fakturę z tabel programu sprzedaży (dfaktura.dbf,",
      "dpozycja.dbf, dtowar.dbf) do pliku tekstowego dla programu importującego.",
      "Nie uruchamia się go dwuklikiem: wpisz polecenie w wierszu polecenia, np.",
      R"(  invoice-export --tables=C:\Sprzedaz\Eksport C:\Import\faktura.txt)",
      "albo uruchom plik wsadowy export-invoice.bat. Wszystko opisuje plik",
      "CZYTAJ.txt w folderze programu.",
      "",
      "Naciśnij dowolny klawisz, aby zamknąć to okno.",
  };
  std::string text;
  for (const std::string_view line : lines) {
    text += line;
    text += platform::text_line_end();
  }
  platform::write_console(Stream::out, platform::console_text(Stream::out, text));
  platform::wait_for_key();
}

void print_version() {
  const std::string name = "invoice-export " + std::string(kVersion);
  print_text({name, kCopyright,
              "Licencja MIT: wolno uzywac, kopiowac, zmieniac i rozpowszechniac; bez gwarancji."});
}

}  // namespace invoice_export
