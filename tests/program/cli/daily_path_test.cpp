// The daily path of a shop: the log a scheduled task leaves (--log), the shop's
// settings file (--settings) and the batch file's command line (--launcher), as the
// program reads them itself on every system.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "invoice_tables.hpp"
#include "run_program.hpp"
#include "text/code_page.hpp"

namespace {

namespace fs = std::filesystem;
using fixture::InvoiceTables;

const std::vector<std::string> kTables = {"dfaktura.dbf", "dpozycja.dbf", "dtowar.dbf"};

// A path as the program under test names it by its full name: as it is, or for the
// Windows program as Wine gives it.
std::string full_name(const fs::path& path) { return fixture::folder_name_of_program(path); }

// text's lines, without their line ends (LF, or CR LF from the Windows program).
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// One run's record in a log: its first line's parts, and the lines below it.
struct Record {
  std::string word;
  int status = -1;
  std::string tables;
  std::string invoice;
  std::string options;  // each with a space before it
  std::vector<std::string> lines;
};

// Whether text is a date and time as the log gives them: "2026-12-13 11:22:28".
bool is_date_and_time(std::string_view text) {
  constexpr std::string_view kForm = "dddd-dd-dd dd:dd:dd";
  if (text.size() != kForm.size()) return false;
  for (std::size_t at = 0; at < kForm.size(); ++at) {
    const bool digit = text[at] >= '0' && text[at] <= '9';
    if (kForm[at] == 'd' ? !digit : text[at] != kForm[at]) return false;
  }
  return true;
}

// The first line of a record, read into record; false for any other line.
bool read_first_line(std::string_view line, Record& record) {
  const std::size_t word_end = line.find(' ');
  record.word = line.substr(0, word_end);
  if (record.word != "OK" && record.word != "BLAD" && record.word != "INFO") return false;
  line.remove_prefix(word_end + 1);
  if (line.size() < 20 || !is_date_and_time(line.substr(0, 19))) return false;
  line.remove_prefix(20);
  if (!line.starts_with("kod ")) return false;
  line.remove_prefix(4);
  const std::size_t status_end = line.find(' ');
  if (status_end == std::string_view::npos || status_end == 0) return false;
  record.status = std::stoi(std::string(line.substr(0, status_end)));
  line.remove_prefix(status_end + 1);
  for (std::string* name : {&record.tables, &record.invoice}) {
    if (!line.starts_with('"')) return false;
    const std::size_t end = line.find('"', 1);
    if (end == std::string_view::npos) return false;
    *name = line.substr(1, end - 1);
    line.remove_prefix(end + 1);
    if (name == &record.tables && !line.starts_with(' ')) return false;
    if (name == &record.tables) line.remove_prefix(1);
  }
  record.options = line;
  return true;
}

// The records of a log, in order; a line that starts none and follows none fails.
std::vector<Record> records_of(const std::string& log) {
  std::vector<Record> records;
  for (const std::string& line : lines_of(log)) {
    Record record;
    if (read_first_line(line, record)) {
      records.push_back(record);
    } else if (records.empty()) {
      ADD_FAILURE() << "a log that starts with no record: " << log;
    } else {
      records.back().lines.push_back(line);
    }
  }
  return records;
}

// Each run adds one record to the log: OK, BLAD or INFO for a look, the date and time,
// the status, the tables' folder and the invoice file by their full names, the options
// as the run took them, and below it every line the run wrote on standard error: why
// it failed, its warnings. A refusal of the command line reaches the log whichever
// side of it --log stands.
TEST(Log, EachRunAddsItsRecord) {
  fixture::TempFolder folder;
  InvoiceTables tables = fixture::sample_invoice();
  fixture::set_value(tables.invoice, "SPOS_ZAPL", "X");  // a warning in every export
  fixture::write_tables(folder.path, tables);
  const std::string log = (folder.path / "eksport.log").string();
  const std::string invoice = full_name(folder.path / "faktura.txt");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string word;
    std::string invoice;
    std::string options;
  };
  const Case kCases[] = {
      {{"--log=" + log, "faktura.txt"}, 0, "OK", invoice, ""},
      {{"--to-code=cp1250", "--no-clobber", "faktura.txt", "--log", log},
       1,
       "BLAD",
       invoice,
       " --to-code=cp1250 --no-clobber"},
      {{"--log=" + log, "--info"}, 0, "INFO", "", " --info"},
      {{"--info", "--tables=brak", "--log=" + log}, 1, "INFO", "", " --info"},
      {{"--bogus", "faktura.txt", "--log=" + log}, 1, "BLAD", "", ""},
      {{"--log=" + log, "--strict", "--no-warnings", "faktura.txt"},
       1,
       "BLAD",
       invoice,
       " --no-warnings --strict"},
  };
  std::size_t count = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    const fixture::RunResult run = fixture::run_invoice_export(folder.path, c.arguments);
    EXPECT_EQ(run.status, c.status);
    const std::vector<Record> records = records_of(fixture::read_file(log));
    ASSERT_EQ(records.size(), ++count);
    const Record& record = records.back();
    EXPECT_EQ(record.word, c.word);
    EXPECT_EQ(record.status, c.status);
    EXPECT_EQ(record.tables,
              full_name(c.arguments[1] == "--tables=brak" ? folder.path / "brak" : folder.path));
    EXPECT_EQ(record.invoice, c.word == "INFO" || c.arguments[0] == "--bogus" ? "" : c.invoice);
    EXPECT_EQ(record.options, c.options);
    EXPECT_EQ(record.lines, lines_of(run.err));
    EXPECT_FALSE(record.lines.empty() && c.status != 0) << "a failure with no reason";
  }
}

// Runs that share a log at the same moment add their records whole: no record's lines
// fall among another's.
TEST(Log, RunsAtOnceKeepTheirRecordsWhole) {
  if (fixture::under_valgrind()) GTEST_SKIP() << "a race of many runs, not a memory check";
  constexpr std::size_t kPositions = 300;
  constexpr int kRuns = 6;
  InvoiceTables tables = fixture::many_positions(kPositions);
  for (std::size_t record = 0; record < kPositions; ++record) {
    fixture::set_value(tables.positions, "ILOSC", "0", record);  // a warning each
  }
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, tables);
  const std::string log = (folder.path / "eksport.log").string();
  const std::vector<std::string> lines =
      lines_of(fixture::run_invoice_export(folder.path, {"faktura.txt"}).err);
  ASSERT_GE(lines.size(), kPositions);
  std::vector<int> processes;
  for (int run = 0; run < kRuns; ++run) {
    processes.push_back(fixture::start_invoice_export(
        folder.path, {"--log=" + log, "faktura-" + std::to_string(run) + ".txt"}));
  }
  for (const int process : processes) EXPECT_EQ(fixture::wait_for_exit(process), 0);
  const std::vector<Record> records = records_of(fixture::read_file(log));
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kRuns));
  for (const Record& record : records) EXPECT_EQ(record.lines, lines) << record.invoice;
}

// A log never takes the place of a file the run reads or writes: one that is the
// invoice file, under any spelling, or that has a table's name in any folder, or is a
// table under another name, is refused before anything is read or written. A log that
// cannot be written is said on standard error, and the status stays the invoice's.
TEST(Log, NeverTakesTheInvoicesOrATablesPlace) {
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  fs::create_directory(folder.path / "podfolder");
  if (!fixture::program_is_windows()) {
    fs::create_hard_link(folder.path / "dtowar.dbf", folder.path / "podfolder" / "towary.log");
  }
  const std::string goods = fixture::read_file(folder.path / "dtowar.dbf");
  struct Case {
    std::string log;
    std::string err;
  };
  std::vector<Case> cases = {
      {"faktura.txt", "Dziennik faktura.txt to plik faktury: podaj inna nazwe dziennika\n"},
      {"podfolder/../faktura.txt",
       "Dziennik podfolder/../faktura.txt to plik faktury: podaj inna nazwe dziennika\n"},
      {"podfolder/DTOWAR.DBF",
       "Dziennik podfolder/DTOWAR.DBF to tabela dtowar.dbf: podaj inna nazwe dziennika\n"},
      {"dpozycja.dbf",
       "Dziennik dpozycja.dbf to tabela dpozycja.dbf: podaj inna nazwe dziennika\n"},
  };
  if (!fixture::program_is_windows()) {
    cases.push_back({"podfolder/towary.log",
                     "Dziennik podfolder/towary.log to tabela dtowar.dbf: podaj inna nazwe "
                     "dziennika\n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    for (const bool earlier : {false, true}) {
      if (earlier) fixture::write_file(folder.path / "faktura.txt", "earlier invoice\r\n");
      const fixture::RunResult run =
          fixture::run_invoice_export(folder.path, {"--log=" + c.log, "faktura.txt"});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, fixture::error_lines(c.err));
      EXPECT_EQ(fs::exists(folder.path / "faktura.txt"), earlier);
      if (earlier) {
        EXPECT_EQ(fixture::read_file(folder.path / "faktura.txt"), "earlier invoice\r\n");
        fs::remove(folder.path / "faktura.txt");
      }
    }
  }
  EXPECT_EQ(fixture::read_file(folder.path / "dtowar.dbf"), goods);

  const fixture::RunResult unwritten =
      fixture::run_invoice_export(folder.path, {"--log=brak/eksport.log", "faktura.txt"});
  EXPECT_EQ(unwritten.status, 0);
  EXPECT_EQ(unwritten.err,
            fixture::error_lines("Blad zapisu dziennika brak/eksport.log: brak folderu\n"));
  EXPECT_EQ(fixture::read_file(folder.path / "faktura.txt"), fixture::golden_invoice());
}

// The sample invoice in tables that name their code page, 852, as --to-code needs.
InvoiceTables marked_sample() {
  InvoiceTables tables = fixture::sample_invoice();
  for (fixture::Table* table : {&tables.invoice, &tables.positions, &tables.goods}) {
    table->language_driver = 0x64;
  }
  return tables;
}

// A settings file as the guides give it, saved by Notepad in each of its encodings.
struct Encoding {
  const char* what;
  std::string (*encode)(const std::string& utf8);
  bool letters;  // names beyond ASCII survive it
};

// The UTF-16 of UTF-8 text that holds letters below U+10000 only.
std::string utf16(const std::string& utf8, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (std::size_t at = 0; at < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    char32_t c = byte;
    std::size_t length = 1;
    if (byte >= 0xE0) {
      c = byte & 0x0F;
      length = 3;
    } else if (byte >= 0xC0) {
      c = byte & 0x1F;
      length = 2;
    }
    for (std::size_t i = 1; i < length; ++i) c = c << 6 | (utf8[at + i] & 0x3F);
    at += length;
    const char high = static_cast<char>(c >> 8);
    const char low = static_cast<char>(c & 0xFF);
    out += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

std::string with_crlf(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// Every setting the guides name, in every encoding Notepad saves: the tables from
// TABELE= (a folder named with Polish letters), the invoice to FAKTURA=, the record to
// DZIENNIK= and the options of OPCJE=; comments, spaces, quotes and blank lines as a
// person leaves them. A second run meets its own invoice: --no-clobber from the
// settings refuses it, and the log says so.
TEST(Settings, EveryKeyInEveryEncoding) {
  const Encoding kEncodings[] = {
      {"UTF-8, LF", [](const std::string& text) { return text; }, true},
      {"UTF-8 with its mark, CR LF",
       [](const std::string& text) { return "\xEF\xBB\xBF" + with_crlf(text); }, true},
      {"UTF-16 little-endian (Unicode)",
       [](const std::string& text) { return utf16(with_crlf(text), false); }, true},
      {"UTF-16 big-endian", [](const std::string& text) { return utf16(text, true); }, true},
      // Code page 1250 as Notepad's ANSI saves it on a Polish Windows: the comment's
      // letters are no UTF-8, the names ASCII.
      {"ANSI",
       [](const std::string& text) {
         std::string out = with_crlf(text);
         const std::string zolw = "\xC5\xBC\xC3\xB3\xC5\x82w";  // żółw in UTF-8
         out.replace(out.find(zolw), zolw.size(), "\xBF\xF3\xB3w");
         return out;
       },
       false},
  };
  InvoiceTables tables = marked_sample();
  for (const Encoding& encoding : kEncodings) {
    SCOPED_TRACE(encoding.what);
    fixture::TempFolder work;
    const fs::path tables_folder =
        work.path / (encoding.letters ? "Sprzeda\xC5\xBC (\xC5\xB9r\xC3\xB3"
                                        "d\xC5\x82o)"
                                      : "Sprzedaz");
    fs::create_directory(tables_folder);
    fixture::write_tables(tables_folder, tables);
    const fs::path invoice = work.path / "faktura 1.txt";
    const fs::path log = work.path / "eksport.log";
    const std::string text =
        "# Ustawienia eksportu (komentarz z literami: \xC5\xBC\xC3\xB3\xC5\x82w)\n"
        "TABELE=" +
        full_name(tables_folder) +
        "\n"
        "  # FAKTURA=" +
        full_name(work.path / "nie-to.txt") +
        "\n"
        "faktura = \"" +
        full_name(invoice) +
        "\"  \n"
        "\n"
        "Dziennik=" +
        full_name(log) +
        "\n"
        "OPCJE=--to-code cp1250  --no-clobber\n";
    fixture::write_file(work.path / "ustawienia.txt", encoding.encode(text));
    const std::string settings = "--settings=" + full_name(work.path / "ustawienia.txt");

    const fixture::RunResult exported = fixture::run_invoice_export(work.path, {settings});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err, "");
    const fixture::RunResult reference =
        fixture::run_invoice_export(tables_folder, {"--to-code=cp1250", "-"});
    EXPECT_EQ(fixture::read_file(invoice), reference.out);
    EXPECT_FALSE(fs::exists(work.path / "nie-to.txt"));

    const fixture::RunResult again = fixture::run_invoice_export(work.path, {settings});
    EXPECT_EQ(again.status, 1);
    const std::vector<Record> records = records_of(fixture::read_file(log));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].word, "OK");
    EXPECT_EQ(records[0].tables, full_name(tables_folder));
    EXPECT_EQ(records[0].invoice, full_name(invoice));
    EXPECT_EQ(records[0].options, " --to-code=cp1250 --no-clobber");
    EXPECT_EQ(records[1].word, "BLAD");
    EXPECT_EQ(records[1].lines, lines_of(again.err));
    EXPECT_EQ(records[1].lines.back(),
              "Niemozliwe otwarcie " + full_name(invoice) + ": plik juz istnieje");
  }
}

// A line of the settings file that the program cannot take refuses the run, named by
// its line and with what to write instead; every wrong line is named, and the refusal
// reaches the log that DZIENNIK= names further down. Nothing is written.
TEST(Settings, AWrongLineIsRefusedWithItsNumber) {
  const std::string full_form =
      fixture::program_is_windows() ? R"(C:\... albo \\serwer\...)" : "/...";
  const std::string names = "dozwolone: TABELE=, FAKTURA=, DZIENNIK=, OPCJE=";
  struct Case {
    std::string line;
    std::string reason;
  };
  const Case kCases[] = {
      {"TABLE=x", "nieznane ustawienie TABLE (czy chodzi o TABELE=? " + names + ")"},
      {"KATALOG=x", "nieznane ustawienie KATALOG (" + names + ")"},
      {"FAKTURA", "brak znaku = (wpisz NAZWA=wartosc; " + names + ")"},
      {"TABELE=Eksport", "TABELE=Eksport nie jest pelna sciezka (" + full_form + ")"},
      {"OPCJE=--to-code=latin2",
       "Niepoprawna wartosc --to-code=latin2 (czy chodzi o --to-code=cp1250?); dozwolone: " +
           text::code_page_list(text::CodePages::all, ", ")},
      {"OPCJE=--no-clobber --tables=x",
       "Opcja --tables jest tu niedozwolona: folder tabel podaj w TABELE="},
      {"OPCJE=--strict faktura.txt", "Nieznana opcja faktura.txt (wszystkie opcje: --help)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    fixture::TempFolder folder;
    fixture::write_tables(folder.path, fixture::sample_invoice());
    const std::string file = full_name(folder.path / "ustawienia.txt");
    fixture::write_file(folder.path / "ustawienia.txt",
                        "# przyklad\r\n\r\n" + c.line +
                            "\r\nDZIENNIK=" + full_name(folder.path / "eksport.log") + "\r\n");
    const fixture::RunResult run =
        fixture::run_invoice_export(folder.path, {"--settings=" + file, "faktura.txt"});
    EXPECT_EQ(run.status, 1);
    const std::string want = "Plik ustawien " + file + ", wiersz 3: " + c.reason;
    EXPECT_EQ(run.err, fixture::error_lines(want + "\n"));
    const std::vector<Record> records = records_of(fixture::read_file(folder.path / "eksport.log"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].word, "BLAD");
    EXPECT_EQ(records[0].lines, std::vector<std::string>{want});
    EXPECT_FALSE(fs::exists(folder.path / "faktura.txt"));
  }
  fixture::TempFolder folder;
  const fixture::RunResult missing =
      fixture::run_invoice_export(folder.path, {"--settings=brak.txt", "faktura.txt"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, fixture::error_lines("Plik ustawien brak.txt: brak pliku\n"));
}

// What the command line says wins over the settings file: its path over FAKTURA=, its
// options after those of OPCJE=, its --log over DZIENNIK=.
TEST(Settings, TheCommandLineWins) {
  fixture::TempFolder folder;
  InvoiceTables tables = marked_sample();
  fixture::set_value(tables.invoice, "SPOS_ZAPL", "X");  // a warning
  fixture::write_tables(folder.path, tables);
  fixture::write_file(folder.path / "ustawienia.txt",
                      "FAKTURA=" + full_name(folder.path / "z-ustawien.txt") +
                          "\nDZIENNIK=" + full_name(folder.path / "z-ustawien.log") +
                          "\nOPCJE=--to-code=cp1250 --no-warnings\n");
  const fixture::RunResult run =
      fixture::run_invoice_export(folder.path, {"--settings=ustawienia.txt", "--to-code=utf-8",
                                                "--warnings", "--log=eksport.log", "faktura.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, fixture::error_lines("Nieznany sposob zaplaty \"X\": Platnosc= pusta\n"));
  const fixture::RunResult reference =
      fixture::run_invoice_export(folder.path, {"--to-code=utf-8", "--no-warnings", "-"});
  EXPECT_EQ(fixture::read_file(folder.path / "faktura.txt"), reference.out);
  EXPECT_FALSE(fs::exists(folder.path / "z-ustawien.txt"));
  EXPECT_FALSE(fs::exists(folder.path / "z-ustawien.log"));
  const std::vector<Record> records = records_of(fixture::read_file(folder.path / "eksport.log"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].options, " --to-code=utf-8");
}

// The batch file's command line, as it hands it on: options anywhere, then the tables'
// folder, the invoice file and the log (a bare name beside the invoice), an empty path
// keeping what the settings say. Its own words on standard output and error close the
// run; a refusal runs nothing and says how to go on.
TEST(Launcher, TheBatchFilesCommandLine) {
  fixture::TempFolder work;
  fs::create_directory(work.path / "Eksport");
  fs::create_directory(work.path / "Import");
  fixture::write_tables(work.path / "Eksport", marked_sample());
  const std::string settings = full_name(work.path / "ustawienia.txt");
  const std::string launcher = "--launcher=export-invoice.bat";
  const std::string invoice = full_name(work.path / "Import" / "faktura.txt");
  const std::string usage =
      "Uzycie: export-invoice.bat [OPCJE] [FOLDER-TABEL [PLIK-FAKTURY [DZIENNIK]]]\n";
  const std::string not_run =
      "Eksport nie zostal uruchomiony (powod wyzej): popraw polecenie albo plik ustawien\n";
  const std::string full_form =
      fixture::program_is_windows() ? R"(C:\... albo \\serwer\...)" : "/...";
  const std::string separator = fixture::program_is_windows() ? "\\" : "/";
  struct Case {
    const char* what;
    std::string settings;  // the settings file; none when empty
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
    const char* log = nullptr;  // where the log lands, under work
  };
  const std::vector<Case> cases = {
      {"three paths, the log beside the invoice",
       "",
       {"Eksport", "Import" + separator + "faktura.txt", "eksport.log"},
       0,
       "Faktura zapisana w " + invoice + "\r\n",
       "",
       "Import/eksport.log"},
      {"options before and after the paths",
       "",
       {"--to-code", "cp1250", "Eksport", "Import" + separator + "faktura.txt", "--no-sync"},
       0,
       "Faktura zapisana w " + invoice + "\r\n",
       ""},
      {"the paths from the settings, an empty one keeping them",
       "TABELE=" + full_name(work.path / "Eksport") + "\nFAKTURA=" + invoice +
           "\nDZIENNIK=" + full_name(work.path / "eksport.log") + "\n",
       {"", "", "", "--no-wait"},
       0,
       "Faktura zapisana w " + invoice + "\r\n",
       "",
       "eksport.log"},
      {"a look", "", {"--info", "--no-wait", "Eksport"}, 0, "", "", nullptr},
      {"a failure",
       "",
       {"Brak", "Import" + separator + "faktura.txt"},
       1,
       "Niemozliwe otwarcie Brak\r\n",
       "Niemozliwe otwarcie Brak: brak folderu\nFaktura nie zostala wyeksportowana do " + invoice +
           "\n"},
      {"--tables",
       "",
       {"--tables=Eksport"},
       1,
       "",
       usage +
           "Opcja --tables jest tu niedozwolona: folder tabel podaj jako pierwsza sciezke albo "
           "w TABELE= w pliku ustawien\n" +
           not_run},
      {"a fourth path",
       "",
       {"a", "b", "c", "d"},
       1,
       "",
       usage +
           "Za duzo argumentow (d): najwyzej trzy sciezki; nazwe ze spacja ujmij w "
           "cudzyslow\n" +
           not_run},
      {"a log in a folder, not from the root",
       "",
       {"Eksport", "faktura.txt", "logi" + separator + "e.log"},
       1,
       "",
       usage + "Dziennik logi" + separator + "e.log: podaj pelna sciezke (" + full_form +
           ") albo sama nazwe pliku\n" + not_run},
      {"a wrong setting",
       "FOLDER=x\n",
       {"--no-wait"},
       1,
       "",
       "Plik ustawien " + settings +
           ", wiersz 1: nieznane ustawienie FOLDER (dozwolone: "
           "TABELE=, FAKTURA=, DZIENNIK=, OPCJE=)\n" +
           not_run},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(work.path / "ustawienia.txt");
    if (!c.settings.empty()) fixture::write_file(work.path / "ustawienia.txt", c.settings);
    std::vector<std::string> arguments = {launcher, "--settings=" + settings};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const fixture::RunResult run = fixture::run_invoice_export(work.path, arguments);
    EXPECT_EQ(run.status, c.status);
    const bool look = std::string_view(c.what) == "a look";
    EXPECT_EQ(look ? run.out.substr(0, 17) : run.out, look ? "Tabele w folderze" : c.out);
    EXPECT_EQ(run.err, fixture::error_lines(c.err));
    EXPECT_EQ(fs::exists(work.path / "Import" / "faktura.txt"), c.status == 0 && !look);
    if (c.log != nullptr) {
      const std::vector<Record> records = records_of(fixture::read_file(work.path / c.log));
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].word, "OK");
      EXPECT_EQ(records[0].tables, full_name(work.path / "Eksport"));
      EXPECT_EQ(records[0].invoice, invoice);
      fs::remove(work.path / c.log);
    }
    fs::remove(work.path / "Import" / "faktura.txt");
  }
  // Its usage, and the settings file it reads.
  const fixture::RunResult help =
      fixture::run_invoice_export(work.path, {launcher, "--settings=" + settings, "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind(fixture::error_lines(usage), 0), 0u) << help.out;
  EXPECT_NE(help.out.find(fixture::error_lines("Plik ustawien: " + settings + "\n")),
            std::string::npos)
      << help.out;
}

}  // namespace
