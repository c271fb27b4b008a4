// The program's console messages. Lines on standard output end with CR LF, as the
// invoice file's do and as scripts know them; lines on standard error, --help and
// --version end as the system's own text does. Names and the system's words go to
// each stream as platform::console_text gives them, names with their control bytes escaped.
#include "report/messages.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/process.hpp"
#include "text/code_page.hpp"
#include "text/unicode.hpp"

namespace report {
namespace {

using platform::Stream;

// The line end of standard output.
constexpr std::string_view kOutputLineEnd = "\r\n";

// Standard output always gets CR LF, and standard error gets whatever platform::text_line_end()
// gives.
std::string_view line_end(Stream stream) {
  return stream == Stream::out ? kOutputLineEnd : platform::text_line_end();
}

// A message goes out in one write, so that lines of concurrent runs sharing a log
// never interleave within a line. Its text is UTF-8 (names, the system's words) and
// ASCII; the stream gets it as platform::console_text gives it, and the run's log as
// it is.
void put_line(Diagnostics& diagnostics, Stream stream,
              std::initializer_list<std::string_view> parts) {
  std::string line;
  for (const std::string_view part : parts) line += part;
  // The redirect comes before the line end is chosen. A message meant for standard output that is
  // sent to standard error therefore ends as standard error's lines do, and it is kept in the
  // transcript.
  if (diagnostics.standard_output_to_error) stream = Stream::err;
  line += line_end(stream);
  // Only standard-error lines are kept for the log. The transcript gets the UTF-8 line with its
  // end, before console_text converts it for the stream.
  if (stream == Stream::err) keep_for_log(diagnostics.transcript, line);
  platform::write_console(stream, platform::console_text(stream, line));
}

// Upper-case digits, indexed by a four-bit value, 0 to 15.
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// How a control byte of a name shows in a message: \n, \r, \t, or \xNN.
std::string_view escape_of(unsigned char byte, std::array<char, 4>& room) {
  // A byte with a short escape returns a literal. Any other byte is written into room, so the
  // returned view points into room and holds only until the next call that reuses it. For example,
  // 0x1B gives \x1B.
  switch (byte) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      // The high four bits pick the first digit and the low four the second: 0x9B gives 9, then B.
      room = {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
      return {room.data(), room.size()};
  }
}

// Hands put a name as messages show it, piece by piece, allocating nothing: its control
// characters escaped, C0 and DEL and the C1 ones (U+0080 to U+009F, which a terminal
// takes for commands too), whether written in UTF-8 or as a byte that is no UTF-8.
// Any other byte, in UTF-8 or not, as it is.
template <typename Put>
void escape_name(std::string_view name, Put put) {
  // One room serves every escape. put must use or copy each piece before it returns, because the
  // next escape overwrites room.
  std::array<char, 4> room{};
  for (std::size_t at = 0; at < name.size();) {
    const auto byte = static_cast<unsigned char>(name[at]);
    // A length of 0 from text::utf8_length_at is treated by the branches below as a byte that
    // starts no valid sequence.
    const std::size_t sequence = text::utf8_length_at(name, at);
    // Because && checks sequence == 2 first, name[at + 1] is read only when a two-byte sequence
    // starts at at. C1 characters in UTF-8 are C2 80 to C2 9F.
    const bool c1_in_utf8 =
        sequence == 2 && byte == 0xC2 && static_cast<unsigned char>(name[at + 1]) <= 0x9F;
    // These are escaped one byte at a time: C0 controls, DEL, and a lone byte from 0x80 to 0x9F
    // that begins no UTF-8. A tab gives \t, and a stray 0x85 gives \x85.
    if (byte < 0x20 || byte == 0x7F || (sequence == 0 && byte >= 0x80 && byte <= 0x9F)) {
      put(escape_of(byte, room));
      ++at;
    } else if (c1_in_utf8) {
      put(escape_of(byte, room));
      put(escape_of(static_cast<unsigned char>(name[at + 1]), room));
      at += 2;
    } else {
      // A valid sequence goes out whole. A length of 0 still advances one byte, so bytes of 0xA0
      // and up that start no valid sequence go out as they are, and the loop always moves forward.
      const std::size_t length = std::max<std::size_t>(sequence, 1);
      put(name.substr(at, length));
      at += length;
    }
  }
}

// A name as a message shows it: its control characters escaped.
std::string escaped(std::string_view name) {
  // Collects the pieces into one string. out_of_memory calls escape_name directly so that it
  // avoids this allocation.
  std::string shown_name;
  escape_name(name, [&shown_name](std::string_view piece) { shown_name += piece; });
  return shown_name;
}

// Why a file could not be opened, read or written, in the messages' words; the
// system's own words where the program has none.
std::string reason(const platform::Error& error) {
  using platform::Problem;
  // Most problems have fixed words, and keeps_changing reads the same as in_use. too_many_links
  // asks the system for the words of platform::too_many_links_code() rather than of error.code.
  switch (error.problem) {
    // No problem gives an empty string.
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
    case Problem::taken_away:
      return "plik usuniety albo zastapiony przez inny program w trakcie eksportu";
    case Problem::changed:
      return "tabela zmieniana w trakcie odczytu";
    case Problem::too_many_links:
      return platform::system_words(platform::too_many_links_code());
    case Problem::unsupported:
    case Problem::other:
      break;
  }
  // unsupported and other fall through to here and get the system's words for error.code.
  return platform::system_words(error.code);
}

// A warning is counted even when it is hidden, so --strict sees every warning; only the output
// depends on warnings_shown.
void warn(Diagnostics& diagnostics, std::initializer_list<std::string_view> parts) {
  ++diagnostics.warnings;
  if (diagnostics.warnings_shown) put_line(diagnostics, Stream::err, parts);
}

// Bytes of a table shown in a message: printable ASCII as it is, anything else (a
// letter of the tables' code page, a control byte) as "?".
std::string shown(std::string_view bytes) {
  std::string text(bytes);
  for (char& c : text) {
    // When char is signed, bytes of 0x80 and up are negative and fall under c < ' '. When it is
    // unsigned, they exceed '~'. Either way they become ?.
    if (c < ' ' || c > '~') c = '?';
  }
  return text;
}

// Bytes without the spaces that fill a field out.
std::string_view trimmed(std::string_view bytes) {
  // Only the space character is trimmed. All spaces gives an empty view. For "  AB ", first is 2
  // and the last non-space is 3, so the length is 3 - 2 + 1 = 2, giving "AB".
  const std::size_t first = bytes.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return bytes.substr(first, bytes.find_last_not_of(' ') - first + 1);
}

std::string decimal(std::uint64_t number) {
  // 24 chars hold the 20 digits of the largest uint64_t, so to_chars always has room here.
  char digits[24];
  const char* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  return {digits, static_cast<std::size_t>(end - digits)};
}

// A byte as 0x and two hexadecimal digits.
std::string hex(unsigned char byte) {
  return {'0', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
}

// The folder the tables are read from, as a message names it: --tables as typed, or
// the working folder's full name.
std::string folder_shown(std::string_view folder) {
  return folder.empty() ? platform::working_folder() : std::string(folder);
}

// A character's code point as Unicode writes it: U+ and at least four hexadecimal
// digits.
std::string unicode_name(char16_t code_point) {
  std::string digits;
  // Digits are inserted at the front, lowest first, while bits remain or until there are four. For
  // 0xE9 the digits go 9, E9, 0E9, 00E9, giving U+00E9. Since char16_t tops out at four
  // hexadecimal digits, the result always has exactly four.
  for (unsigned rest = code_point; rest != 0 || digits.size() < 4; rest >>= 4) {
    digits.insert(digits.begin(), kHexDigits[rest & 0xF]);
  }
  return "U+" + digits;
}

// Where in the invoice a value is: "w naglowku", or "w pozycji <n>".
std::string where(std::uint64_t position) {
  // Position 0 stands for the header.
  return position == 0 ? "w naglowku" : "w pozycji " + decimal(position);
}

}  // namespace

// Once one line has been left out, every later line is left out too, even a short one that would
// fit. The transcript therefore keeps an unbroken leading run of whole lines, and a line that
// lands exactly on kMaxTranscriptSize still fits.
void keep_for_log(Transcript& transcript, std::string_view line) {
  if (transcript.lines_left_out == 0 &&
      transcript.lines.size() + line.size() <= kMaxTranscriptSize) {
    transcript.lines += line;
    return;
  }
  // Each line left out replaces the last one kept in last_left_out, so only the count and the
  // final line remain.
  ++transcript.lines_left_out;
  transcript.last_left_out = line;
}

std::string shown_name(std::string_view name) { return escaped(name); }

void missing_argument(Diagnostics& diagnostics) {
  // Written directly rather than through put_line: the bytes go to standard output as they stand,
  // with no console_text, no transcript and no line end.
  platform::write_console(Stream::out,
                          "Brak parametru - nazwa pliku wyj\x9e"
                          "ciowego");
  // The line above has no end: on a terminal the next would run on from it.
  const std::string_view own_line =
      platform::output_and_error_share_terminal() ? platform::text_line_end() : "";
  // When the streams do not share a terminal, own_line is empty and the standard-error line starts
  // with the message itself.
  put_line(diagnostics, Stream::err,
           {own_line, "Brak parametru: nazwa pliku wyjsciowego (invoice-export --help)"});
}

void cannot_open(Diagnostics& diagnostics, std::string_view file_name,
                 const platform::Error& error) {
  // A short message goes on standard output, and the same message with the reason goes on standard
  // error.
  put_line(diagnostics, Stream::out, {"Niemozliwe otwarcie ", escaped(file_name)});
  put_line(diagnostics, Stream::err,
           {"Niemozliwe otwarcie ", escaped(file_name), ": ", reason(error)});
}

void cannot_open_output(Diagnostics& diagnostics, std::string_view path,
                        const platform::Error& error) {
  std::string why = reason(error);
  // The last of any separator character divides the folder part from the file name.
  const std::size_t separator = path.find_last_of(platform::path_separators());
  if (error.problem == platform::Problem::no_such_folder && separator != std::string_view::npos) {
    // The folder part as typed, a root kept whole ("/" or "Q:\\", rather than nothing).
    const bool root = separator == 0 || path[separator - 1] == ':';
    // For Q:\Dane\f.txt the separator is at 7 and path[6] is 'e', so the folder is Q:\Dane. For
    // Q:\f.txt the separator is at 2 and path[1] is ':', so the folder keeps its separator: Q:\.
    // For /f.txt the separator is at 0, so the folder is /.
    const std::string_view folder = path.substr(0, root ? separator + 1 : separator);
    why += " " + escaped(folder);
  }
  put_line(diagnostics, Stream::out, {"Niemozliwe otwarcie ", escaped(path)});
  put_line(diagnostics, Stream::err, {"Niemozliwe otwarcie ", escaped(path), ": ", why});
}

void cannot_open_table(Diagnostics& diagnostics, std::string_view table_name,
                       std::string_view folder, bool suggest_tables_option,
                       const platform::Error& error, std::chrono::seconds waited) {
  std::string why = reason(error);
  // Only a missing file names the folder that was searched. The --tables hint is added only then,
  // and only when the caller asks for it.
  if (error.problem == platform::Problem::no_such_file) {
    why += " w folderze " + escaped(folder_shown(folder));
    if (suggest_tables_option) why += " (tabele z innego folderu: --tables=FOLDER)";
  }
  // A zero wait adds nothing. A wait of 5 s adds " (czekano 5 s)".
  if (waited.count() != 0) {
    why += " (czekano " + decimal(static_cast<std::uint64_t>(waited.count())) + " s)";
  }
  put_line(diagnostics, Stream::out, {"Niemozliwe otwarcie ", table_name});
  put_line(diagnostics, Stream::err, {"Niemozliwe otwarcie ", table_name, ": ", why});
}

void not_a_folder(Diagnostics& diagnostics, std::string_view path) {
  put_line(diagnostics, Stream::out, {"Niemozliwe otwarcie ", escaped(path)});
  put_line(diagnostics, Stream::err,
           {"Niemozliwe otwarcie ", escaped(path), ": to nie jest folder"});
}

void ambiguous_table(Diagnostics& diagnostics, std::string_view table_name,
                     std::span<const std::string> matches) {
  std::string names;
  for (const std::string& match : matches) {
    // The names are joined with ", " and the whole list is escaped at once; the separators are
    // printable and stay as they are.
    names += names.empty() ? "" : ", ";
    names += match;
  }
  put_line(diagnostics, Stream::out, {"Niemozliwe otwarcie ", table_name});
  put_line(diagnostics, Stream::err,
           {"Niemozliwe otwarcie ", table_name, ": niejednoznaczna nazwa (", escaped(names), ")"});
}

void failure(Diagnostics& diagnostics, std::string_view problem, std::string_view file_name) {
  // problem goes out as given; only the file name is escaped.
  put_line(diagnostics, Stream::err, {problem, " ", escaped(file_name)});
}

void failure(Diagnostics& diagnostics, std::string_view problem, std::string_view file_name,
             const platform::Error& error) {
  put_line(diagnostics, Stream::err, {problem, " ", escaped(file_name), ": ", reason(error)});
}

void commit_failure(Diagnostics& diagnostics, std::string_view output_path,
                    const platform::Error& error, const Aftermath& left) {
  // Words are added in a fixed order: the reason, the wait, the scratch folder, what stands at the
  // path, and any file left behind.
  std::string why = reason(error);
  if (left.waited.count() != 0) {
    why += " (czekano " + decimal(static_cast<std::uint64_t>(left.waited.count())) + " s)";
  }
  if (left.scratch_file) {
    why += " (plik roboczy w " + escaped(platform::scratch_folder()) + ")";
  }
  switch (left.at_path) {
    case Aftermath::AtPath::as_it_was:
      // Another program's hold on the invoice file kept the new one out of its place.
      if (error.problem == platform::Problem::in_use) why += "; poprzednia faktura bez zmian";
      break;
    case Aftermath::AtPath::partly_written:
      why += "; plik zapisany tylko czesciowo";
      break;
    case Aftermath::AtPath::not_synced:
      why += "; faktura zapisana, ale moze nie przetrwac zaniku zasilania";
      break;
  }
  // An empty left_behind means no temporary file remains.
  if (!left.left_behind.empty()) why += "; pozostal plik " + escaped(left.left_behind);
  put_line(diagnostics, Stream::err, {kWriteFailed, " ", escaped(output_path), ": ", why});
}

void table_read_again(Diagnostics& diagnostics, std::string_view table_name) {
  put_line(diagnostics, Stream::err,
           {"Tabela ", table_name, " zmieniona w trakcie odczytu: odczyt od nowa"});
}

void table_kept_changing(Diagnostics& diagnostics, std::string_view table_name, int attempts) {
  put_line(diagnostics, Stream::err,
           {kReadFailed, " ", table_name, ": ", reason({platform::Problem::changed, 0}),
            " (czytana ", decimal(static_cast<std::uint64_t>(attempts)), " razy)"});
}

void out_of_memory(std::string_view output_path) {
  // A look at the tables (--info) has no invoice file to name.
  const std::string_view kProblem =
      output_path.empty() ? std::string_view("Brak pamieci") : "Brak pamieci na fakture ";
  // Built in a fixed array and written directly, with no string allocated. Because it bypasses
  // put_line, it is not redirected, not kept in the transcript and not passed through
  // console_text.
  std::array<char, 1024> line{};
  const std::string_view end_of_line = line_end(Stream::err);
  char* end = std::copy(kProblem.begin(), kProblem.end(), line.data());
  // The path escaped as escaped() does, without allocating, as far as the line has room.
  const char* const last = line.data() + line.size() - end_of_line.size();
  escape_name(output_path, [&end, last](std::string_view piece) {
    // A piece too long for the room that is left is skipped, and later pieces that fit still go
    // in.
    if (piece.size() <= static_cast<std::size_t>(last - end))
      end = std::copy(piece.begin(), piece.end(), end);
  });
  end = std::copy(end_of_line.begin(), end_of_line.end(), end);
  platform::write_console(Stream::err, {line.data(), static_cast<std::size_t>(end - line.data())});
}

void output_is_table(Diagnostics& diagnostics, std::string_view output_path,
                     std::string_view table_name) {
  put_line(diagnostics, Stream::err,
           {"Plik wyjsciowy ", escaped(output_path), " to tabela ", table_name});
}

void warn_missing_field(Diagnostics& diagnostics, std::string_view field_name,
                        std::string_view table_name) {
  warn(diagnostics, {"Brak pola ", field_name, " w ", table_name});
}

void warn_zero_quantity(Diagnostics& diagnostics, std::uint64_t position) {
  warn(diagnostics, {"Zerowa ilosc w pozycji ", decimal(position)});
}

void warn_line_break(Diagnostics& diagnostics, std::string_view field_name,
                     std::uint64_t position) {
  warn(diagnostics, {"Koniec linii zamieniony na spacje: ", field_name, " ", where(position)});
}

void warn_record_counts(Diagnostics& diagnostics, std::uint32_t goods, std::uint32_t positions) {
  warn(diagnostics, {"Liczba rekordow w dtowar.dbf (", decimal(goods),
                     ") inna niz w dpozycja.dbf (", decimal(positions), ")"});
}

void warn_no_positions(Diagnostics& diagnostics) { warn(diagnostics, {"Faktura bez pozycji"}); }

void warn_deleted_record(Diagnostics& diagnostics, std::string_view table_name,
                         std::uint64_t position) {
  warn(diagnostics, {"Usuniety rekord z ", table_name, " wyeksportowany ", where(position)});
}

void warn_unknown_payment(Diagnostics& diagnostics, std::string_view method) {
  warn(diagnostics, {"Nieznany sposob zaplaty \"", shown(trimmed(method)), "\": Platnosc= pusta"});
}

void warn_lower_case_payment(Diagnostics& diagnostics, char letter, std::string_view word) {
  // For upper to be the capital of letter, letter must be a lower-case ASCII letter: 'p' - 'a' +
  // 'A' gives 'P'.
  const char upper = static_cast<char>(letter - 'a' + 'A');
  // {&letter, 1} and {&upper, 1} view single chars on this frame, which outlives the call to warn.
  warn(diagnostics, {"Sposob zaplaty \"",
                     {&letter, 1},
                     "\" mala litera: Platnosc= pusta (",
                     {&upper, 1},
                     " to ",
                     word,
                     ")"});
}

void warn_not_a_date(Diagnostics& diagnostics, std::string_view field_name,
                     std::string_view written) {
  warn(diagnostics, {"Niepoprawna data ", field_name, ": \"", shown(written), "\""});
}

void warn_not_a_number(Diagnostics& diagnostics, std::string_view field_name,
                       std::uint64_t position, std::string_view text, double read) {
  // to_chars with no format gives the shortest text that reads back as the same double, such as
  // 12.5, and 32 chars hold any of them.
  char number[32];
  const char* const end = std::to_chars(number, number + sizeof number, read).ptr;
  const std::string read_text(number, static_cast<std::size_t>(end - number));
  warn(diagnostics, {"Pole ", field_name, " ", where(position), " nie jest liczba: \"",
                     shown(trimmed(text)), "\" (odczytano ", read_text, ")"});
}

void warn_ignored_arguments(Diagnostics& diagnostics, std::span<const char* const> arguments) {
  // Returns at once when warnings are hidden. Unlike warn, it never adds to diagnostics.warnings,
  // so ignored arguments do not count toward --strict.
  if (!diagnostics.warnings_shown) return;
  std::string ignored;
  for (const char* argument : arguments) {
    ignored += ignored.empty() ? "" : " ";
    ignored += escaped(argument);
  }
  put_line(diagnostics, Stream::err, {"Pominieto argumenty po nazwie pliku: ", ignored});
}

void unconvertible(Diagnostics& diagnostics, unsigned char byte, std::string_view from,
                   std::string_view to, std::string_view field_name, std::uint64_t position,
                   char16_t code_point, std::string_view marked) {
  std::string why;
  // A code point of 0 means the byte is no character in from. Otherwise the character exists but
  // to lacks it, and it is shown both in UTF-8 and as U+ digits.
  if (code_point == 0) {
    why = "w " + std::string(from) + " ten bajt nie jest znakiem";
  } else {
    why = std::string(to) + " nie ma znaku ";
    text::append_utf8(why, code_point);
    why += " (" + unicode_name(code_point) + ")";
  }
  // An empty marked adds nothing.
  if (!marked.empty()) why += "; tabele maja znacznik " + std::string(marked);
  put_line(diagnostics, Stream::err,
           {"Znak ", hex(byte), " (", from, ") w polu ", field_name, " ", where(position),
            " nie do zapisania w ", to, ": ", why});
}

void no_code_page_mark(Diagnostics& diagnostics, std::size_t non_ascii,
                       std::span<const LettersInCodePage> letters) {
  std::string hint;
  // When the tables hold no non-ASCII bytes, the hint still names a code page to type.
  if (non_ascii == 0) {
    hint = "teksty tabel sa w ASCII: kazda strona kodowa da ten sam plik; wpisz np. --from-code=";
  } else {
    hint = "znaki spoza ASCII czytane jako polskie litery:";
    for (const LettersInCodePage& page : letters) {
      // The first count follows the colon with a space and later ones follow a comma, since the
      // hint ends with ':' only before the first, as in "cp852 40 z 50, cp1250 12 z 50".
      hint += hint.ends_with(':') ? " " : ", ";
      hint += std::string(page.code_page) + " " + decimal(page.count) + " z " + decimal(non_ascii);
    }
    hint += "; wpisz --from-code=";
  }
  // The code page that reads the most of them as Polish letters comes first.
  hint += letters.empty() ? "cp852" : letters.front().code_page;
  put_line(diagnostics, Stream::err,
           {"Brak znacznika strony kodowej w tabelach: podaj --from-code (", hint, ")"});
}

void unknown_code_page_mark(Diagnostics& diagnostics, std::string_view table_name,
                            unsigned char mark) {
  put_line(
      diagnostics, Stream::err,
      {"Nieznany znacznik strony kodowej ", hex(mark), " w ", table_name, ": podaj --from-code"});
}

void code_pages_differ(Diagnostics& diagnostics, std::string_view first_table,
                       std::string_view first_page, std::string_view second_table,
                       std::string_view second_page) {
  put_line(diagnostics, Stream::err,
           {"Tabele w roznych stronach kodowych (", first_table, ": ", first_page, ", ",
            second_table, ": ", second_page, "): podaj --from-code"});
}

// The whole report is built in one string and written to standard output in one call. It bypasses
// Diagnostics, so nothing is redirected or kept for the log.
void print_tables_info(const TablesInfo& info) {
  std::string text;
  const auto line = [&text](std::initializer_list<std::string_view> parts) {
    for (const std::string_view part : parts) text += part;
    text += platform::text_line_end();
  };
  line({"Tabele w folderze ", escaped(folder_shown(info.folder)), ":"});
  for (const TableInfo& table : info.tables) {
    // A mark of 0 reads as no mark. A mark with no known page shows as its hex and "nieznana".
    const std::string page = table.mark == 0 ? "brak znacznika"
                             : table.page.empty()
                                 ? hex(table.mark) + " = nieznana"
                                 : hex(table.mark) + " = " + std::string(table.page);
    // The names in a column: "dtowar.dbf" is the shortest by two letters.
    const std::string_view padding = "  ";
    // substr clamps any count over 2 to the two spaces there are. dtowar.dbf, 10 letters, gets 12
    // - 10 = 2 spaces; a 12-letter name such as dfaktura.dbf gets none.
    line({"  ", table.name, padding.substr(0, 12 - std::min<std::size_t>(table.name.size(), 12)),
          "  rekordow: ", decimal(table.records), ", strona kodowa: ", page});
  }
  line({"Faktura Nr=", shown(info.number), ", pozycji: ", decimal(info.positions)});
  line({"Ostrzezenia: ", decimal(info.warnings)});
  // With no counts the report ends here. The --to-code hint below reads letters.front(), which
  // needs at least one entry.
  if (info.letters.empty()) {
    platform::write_console(Stream::out, platform::console_text(Stream::out, text));
    return;
  }
  if (info.non_ascii == 0) {
    line({"Teksty tabel sa w ASCII: kazda strona kodowa da ten sam plik."});
  } else {
    std::string counts;
    for (const LettersInCodePage& page : info.letters) {
      counts += counts.empty() ? "" : ", ";
      counts +=
          std::string(page.code_page) + " " + decimal(page.count) + " z " + decimal(info.non_ascii);
    }
    line({"Znaki spoza ASCII czytane jako polskie litery: ", counts});
  }
  line({"Przy --to-code dodaj --from-code=", info.letters.front().code_page});
  platform::write_console(Stream::out, platform::console_text(Stream::out, text));
}

void strict_failed(Diagnostics& diagnostics, std::string_view output_path, std::size_t warnings) {
  put_line(diagnostics, Stream::err,
           {"Tryb --strict: ostrzezenia (", decimal(warnings), "), plik ", escaped(output_path),
            " bez zmian"});
}

namespace {

// A refusal of what source read: after the usage line on the command line, or named by
// its line of the settings file.
void refuse(Diagnostics& diagnostics, const Source& source,
            std::initializer_list<std::string_view> parts) {
  // The parts are joined first, so the reason is one piece in either form.
  std::string reason;
  for (const std::string_view part : parts) reason += part;
  // From the command line, where is empty, and the usage line and the reason go out as two
  // messages. From the settings file, one line is led by where.
  if (source.where.empty()) {
    put_line(diagnostics, Stream::err, {source.usage_line});
    put_line(diagnostics, Stream::err, {reason});
  } else {
    put_line(diagnostics, Stream::err, {source.where, ": ", reason});
  }
}

}  // namespace

void unknown_option(Diagnostics& diagnostics, const Source& source, std::string_view argument,
                    std::string_view suggestion, std::string_view path) {
  const std::string shown_argument = escaped(argument);
  // A suggested option takes precedence, and path is shown only when there is no suggestion.
  if (!suggestion.empty()) {
    refuse(diagnostics, source,
           {"Nieznana opcja ", shown_argument, " (czy chodzi o ", escaped(suggestion),
            "? wszystkie opcje: --help)"});
  } else if (!path.empty()) {
    refuse(diagnostics, source,
           {"Nieznana opcja ", shown_argument, " (jesli to nazwa pliku, wpisz ", escaped(path),
            "; wszystkie opcje: --help)"});
  } else {
    refuse(diagnostics, source, {"Nieznana opcja ", shown_argument, " (wszystkie opcje: --help)"});
  }
}

void missing_option_value(Diagnostics& diagnostics, const Source& source, std::string_view option) {
  refuse(diagnostics, source, {"Brak wartosci opcji ", option});
}

void option_takes_no_value(Diagnostics& diagnostics, const Source& source,
                           std::string_view option) {
  refuse(diagnostics, source, {"Opcja ", option, " nie przyjmuje wartosci"});
}

void bad_option_value(Diagnostics& diagnostics, const Source& source, std::string_view option,
                      std::string_view value, std::string_view suggestion,
                      std::string_view accepted) {
  // Only the value the user typed is escaped; suggestion and accepted go in as given.
  const std::string question =
      suggestion.empty() ? "" : " (czy chodzi o " + std::string(suggestion) + "?)";
  refuse(
      diagnostics, source,
      {"Niepoprawna wartosc ", option, "=", escaped(value), question, "; dozwolone: ", accepted});
}

void option_not_here(Diagnostics& diagnostics, const Source& source, std::string_view option,
                     std::string_view instead) {
  refuse(diagnostics, source, {"Opcja ", option, " jest tu niedozwolona: ", instead});
}

void too_many_paths(Diagnostics& diagnostics, const Source& source, std::string_view argument) {
  refuse(diagnostics, source,
         {"Za duzo argumentow (", escaped(argument),
          "): najwyzej trzy sciezki; nazwe ze spacja ujmij w cudzyslow"});
}

void log_place_refused(Diagnostics& diagnostics, const Source& source, std::string_view log,
                       std::string_view full_path_form) {
  refuse(diagnostics, source,
         {"Dziennik ", escaped(log), ": podaj pelna sciezke (", full_path_form,
          ") albo sama nazwe pliku"});
}

void settings_unreadable(Diagnostics& diagnostics, std::string_view file,
                         const platform::Error& error, bool too_large) {
  // When too_large is set, the size is named instead of error's reason.
  put_line(diagnostics, Stream::err,
           {"Plik ustawien ", escaped(file), ": ", too_large ? "za duzy" : reason(error)});
}

void unknown_setting(Diagnostics& diagnostics, const Source& source, std::string_view name,
                     std::string_view meant, std::string_view names) {
  // An empty meant drops the question and leaves only the list of names.
  const std::string question = meant.empty() ? "" : "czy chodzi o " + std::string(meant) + "? ";
  put_line(diagnostics, Stream::err,
           {source.where, ": nieznane ustawienie ", escaped(name), " (", question,
            "dozwolone: ", names, ")"});
}

void setting_without_equals(Diagnostics& diagnostics, const Source& source,
                            std::string_view names) {
  put_line(diagnostics, Stream::err,
           {source.where, ": brak znaku = (wpisz NAZWA=wartosc; dozwolone: ", names, ")"});
}

void setting_not_full_path(Diagnostics& diagnostics, const Source& source, std::string_view name,
                           std::string_view value, std::string_view full_path_form) {
  put_line(diagnostics, Stream::err,
           {source.where, ": ", name, "=", escaped(value), " nie jest pelna sciezka (",
            full_path_form, ")"});
}

void log_is_output(Diagnostics& diagnostics, std::string_view log) {
  put_line(diagnostics, Stream::err,
           {"Dziennik ", escaped(log), " to plik faktury: podaj inna nazwe dziennika"});
}

void log_is_table(Diagnostics& diagnostics, std::string_view log, std::string_view table_name) {
  put_line(diagnostics, Stream::err,
           {"Dziennik ", escaped(log), " to tabela ", table_name, ": podaj inna nazwe dziennika"});
}

void log_not_written(Diagnostics& diagnostics, std::string_view log, const platform::Error& error) {
  put_line(diagnostics, Stream::err, {"Blad zapisu dziennika ", escaped(log), ": ", reason(error)});
}

void launcher_exported(Diagnostics& diagnostics, std::string_view invoice) {
  // Goes to standard output, unless standard_output_to_error sends it to standard error. The two
  // launcher messages below always go to standard error.
  put_line(diagnostics, Stream::out, {"Faktura zapisana w ", escaped(invoice)});
}

void launcher_failed(Diagnostics& diagnostics, std::string_view invoice) {
  put_line(diagnostics, Stream::err, {"Faktura nie zostala wyeksportowana do ", escaped(invoice)});
}

void launcher_refused(Diagnostics& diagnostics) {
  put_line(diagnostics, Stream::err,
           {"Eksport nie zostal uruchomiony (powod wyzej): popraw polecenie albo plik ustawien"});
}

// Writes text to standard output as it is, with no conversion, no line end and no transcript; the
// caller supplies the line ends.
void print_text(std::string_view text) { platform::write_console(Stream::out, text); }

namespace {

// Lines for a person at the window: UTF-8 with Polish letters, converted to the
// console's code page as names are.
void print_for_a_person(std::initializer_list<std::string_view> lines) {
  // Unlike put_line, even standard output gets the system's line end here, and nothing is
  // redirected or logged.
  std::string text;
  for (const std::string_view line : lines) {
    text += line;
    text += platform::text_line_end();
  }
  platform::write_console(Stream::out, platform::console_text(Stream::out, text));
}

}  // namespace

void explain_program() {
  // The leading empty string puts a blank line before the text.
  print_for_a_person({
      "",
      "invoice-export zapisuje fakturę z tabel programu sprzedaży (dfaktura.dbf,",
      "dpozycja.dbf, dtowar.dbf) do pliku tekstowego dla programu importującego.",
      "Programu nie uruchamia się dwuklikiem: uruchom go w wierszu polecenia, np.",
      R"(  "C:\Program Files\invoice-export\invoice-export.exe" ^)",
      R"(      --tables=C:\Sprzedaz\Eksport C:\Import\faktura.txt)",
      "albo uruchom plik wsadowy export-invoice.bat. Wszystko opisuje plik",
      "CZYTAJ.txt w folderze programu.",
  });
}

void wait_before_window_closes() {
  print_for_a_person({
      "",
      "Okno zamknie się samo za " + decimal(static_cast<std::uint64_t>(kWindowStays.count())) +
          " s; naciśnij dowolny klawisz, aby zamknąć je od razu.",
  });
  // Waits for a key for kWindowStays, the same duration whose seconds the line above shows.
  platform::wait_for_key(kWindowStays);
}

}  // namespace report
