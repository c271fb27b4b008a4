// What users need around one export: the command line as people type it,
// --no-clobber, --tables, the warnings and --strict, and the code-page conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "invoice_tables.hpp"
#include "reference_code_page.hpp"
#include "run_program.hpp"
#include "text/code_page.hpp"

namespace {

namespace fs = std::filesystem;
using fixture::InvoiceTables;

constexpr std::string_view kEarlierInvoice = "[Naglowek]\r\nNr=11/2026\r\n";
const std::string kUsageLine = "Uzycie: invoice-export [OPCJE] PLIK\n";
const std::vector<std::string> kTables = {"dfaktura.dbf", "dpozycja.dbf", "dtowar.dbf"};

std::vector<std::string> with(std::vector<std::string> names, const std::string& name) {
  names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// Options come before the path, -- ends them, a value follows = or stands as the next
// argument; anything else that looks like an option is refused, never taken for the
// name of the invoice file, with the option probably meant when one is near. What
// follows the path is not read; a warning names it.
TEST(Options, CommandLineAsPeopleTypeIt) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
    std::string written = {};  // the invoice file the run writes, if any
    std::string out = {};
  };
  const std::string table_codes = text::code_page_list(text::CodePages::of_tables, ", ");
  const std::string all_codes = text::code_page_list(text::CodePages::all, ", ");
  std::vector<Case> cases = {
      {{"-x"},
       1,
       kUsageLine +
           "Nieznana opcja -x (jesli to nazwa pliku, wpisz ./-x; wszystkie opcje: --help)\n"},
      {{"-"}, 0, "", {}, fixture::golden_invoice()},  // standard output
      {{"./-"}, 0, "", "-"},
      {{"--no", "f.txt"},
       1,
       kUsageLine + "Nieznana opcja --no (czy chodzi o --no-warnings albo --no-clobber albo "
                    "--no-sync albo --no-wait? "
                    "wszystkie opcje: --help)\n"},
      {{"--bogus=1", "f.txt"},
       1,
       kUsageLine + "Nieznana opcja --bogus=1 (jesli to nazwa pliku, wpisz ./--bogus=1; wszystkie "
                    "opcje: --help)\n"},
      // A slip of the keys, a dash too few, the letter case, a name cut short.
      {{"--tocode=cp1250", "f.txt"},
       1,
       kUsageLine + "Nieznana opcja --tocode=cp1250 (czy chodzi o --to-code=cp1250? wszystkie "
                    "opcje: --help)\n"},
      {{"--to_code", "cp1250", "f.txt"},
       1,
       kUsageLine + "Nieznana opcja --to_code (czy chodzi o --to-code? wszystkie opcje: --help)\n"},
      {{"--Help"},
       1,
       kUsageLine + "Nieznana opcja --Help (czy chodzi o --help? wszystkie opcje: --help)\n"},
      {{"-strict", "f.txt"},
       1,
       kUsageLine + "Nieznana opcja -strict (czy chodzi o --strict? wszystkie opcje: --help)\n"},
      {{"--no-clober", "f.txt"},
       1,
       kUsageLine +
           "Nieznana opcja --no-clober (czy chodzi o --no-clobber? wszystkie opcje: --help)\n"},
      {{"--wranings", "f.txt"},
       1,
       kUsageLine +
           "Nieznana opcja --wranings (czy chodzi o --warnings? wszystkie opcje: --help)\n"},
      {{"--nowarnings", "f.txt"},
       1,
       kUsageLine +
           "Nieznana opcja --nowarnings (czy chodzi o --no-warnings? wszystkie opcje: --help)\n"},
      {{"--from=cp852", "f.txt"},
       1,
       kUsageLine + "Nieznana opcja --from=cp852 (czy chodzi o --from-code=cp852? wszystkie opcje: "
                    "--help)\n"},
      {{"--table=.", "f.txt"},
       1,
       kUsageLine +
           "Nieznana opcja --table=. (czy chodzi o --tables=.? wszystkie opcje: --help)\n"},
      {{"--", "-h"}, 0, "", "-h"},
      {{"./-h"}, 0, "", "-h"},
      {{"--strict=tak", "f.txt"}, 1, kUsageLine + "Opcja --strict nie przyjmuje wartosci\n"},
      {{"--to-code"}, 1, kUsageLine + "Brak wartosci opcji --to-code\n"},
      {{"--to-code=koi8", "f.txt"},
       1,
       kUsageLine + "Niepoprawna wartosc --to-code=koi8; dozwolone: " + all_codes + "\n"},
      {{"--from-code=UTF-8", "f.txt"},
       1,
       kUsageLine + "Niepoprawna wartosc --from-code=UTF-8; dozwolone: " + table_codes + "\n"},
      // A one-letter option, or a code page given as an option: the option meant.
      {{"-t", "cp1250", "f.txt"},
       1,
       kUsageLine + "Nieznana opcja -t (czy chodzi o --to-code=cp1250? wszystkie opcje: --help)\n"},
      {{"-n", "f.txt"},
       1,
       kUsageLine + "Nieznana opcja -n (czy chodzi o --no-warnings albo --no-clobber albo "
                    "--no-sync albo --no-wait? "
                    "wszystkie opcje: --help)\n"},
      {{"--utf8", "f.txt"},
       1,
       kUsageLine +
           "Nieznana opcja --utf8 (czy chodzi o --to-code=utf8? wszystkie opcje: --help)\n"},
      // After the path, an option this program knows counts as if it stood before it, as
      // GNU programs read their command lines; anything else is not read, and a warning
      // names it, unless warnings are off.
      {{"--warnings", "--no-clobber", "f.txt", "--bogus"},
       0,
       "Pominieto argumenty po nazwie pliku: --bogus\n",
       "f.txt"},
      {{"f.txt", "--strict", "b.txt"}, 0, "Pominieto argumenty po nazwie pliku: b.txt\n", "f.txt"},
      {{"f.txt", "--to-code", "cp852", "b.txt", "--from-code=cp852"},
       0,
       "Pominieto argumenty po nazwie pliku: b.txt\n",
       "f.txt"},
      {{"f.txt", "--to-code=koi8"},
       1,
       kUsageLine + "Niepoprawna wartosc --to-code=koi8; dozwolone: " + all_codes + "\n"},
      {{"f.txt", "--to-code"}, 1, kUsageLine + "Brak wartosci opcji --to-code\n"},
      {{"f.txt", "--", "--strict"}, 0, "Pominieto argumenty po nazwie pliku: --strict\n", "f.txt"},
      {{"--", "f.txt", "--"}, 0, "Pominieto argumenty po nazwie pliku: --\n", "f.txt"},
      {{"--no-warnings", "f.txt", "b.txt"}, 0, "", "f.txt"},
      {{"f.txt", "b.txt", "--no-warnings"}, 0, "", "f.txt"},
      {{"--tables", ".", "--from-code", "CP852", "--to-code", "Cp852", "f.txt"}, 0, "", "f.txt"},
      {{"--strict"},
       1,
       "Brak parametru: nazwa pliku wyjsciowego (invoice-export --help)\n",
       {},
       "Brak parametru - nazwa pliku wyj\x9e"
       "ciowego"},
  };
  if (fixture::program_is_windows()) {
    // The file in the root folder of Wine's drive for this folder, by its full name: "\\h"
    // would read as an escape.
    cases.push_back({{"/h"},
                     1,
                     kUsageLine +
                         "Nieznana opcja /h (jesli to nazwa pliku, wpisz Z:\\h; wszystkie opcje: "
                         "--help)\n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    fixture::TempFolder folder;
    fixture::write_tables(folder.path, fixture::sample_invoice());
    const fixture::RunResult run = fixture::run_invoice_export(folder.path, c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, fixture::error_lines(c.err));
    if (c.written.empty()) {
      EXPECT_EQ(fixture::entry_names(folder.path), kTables);
    } else {
      EXPECT_EQ(fixture::entry_names(folder.path), with(kTables, c.written));
      EXPECT_EQ(fixture::read_file(folder.path / c.written), fixture::golden_invoice());
    }
  }
}

// --info tells what the tables hold, as a run finds them, and writes no file: their
// folder, each table's code-page mark and record count, the invoice's number and its
// positions, the warnings a run would give (on standard error, as a run gives them)
// and, where no table names its code page, what each Polish code page reads and the
// option to type.
TEST(Options, InfoTellsWhatTheTablesHold) {
  InvoiceTables tables = fixture::sample_invoice();
  fixture::set_value(tables.invoice, "SPOS_ZAPL", "X");  // a warning
  const std::string number = fixture::line_value(fixture::golden_invoice(), "Nr=");
  const auto counts = [](const std::string& page) {
    return "  dfaktura.dbf  rekordow: 2, strona kodowa: " + page +
           "\n  dpozycja.dbf  rekordow: 3, strona kodowa: " + page +
           "\n  dtowar.dbf    rekordow: 3, strona kodowa: " + page + "\n";
  };
  for (const bool marked : {false, true}) {
    SCOPED_TRACE(marked ? "tables marked cp852" : "tables without marks");
    if (marked) {
      tables.invoice.language_driver = tables.positions.language_driver =
          tables.goods.language_driver = 0x64;
    }
    fixture::TempFolder folder;
    fixture::write_tables(folder.path, tables);
    const fixture::RunResult run =
        fixture::run_invoice_export(folder.path, {"--info", "faktura.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, fixture::error_lines("Nieznany sposob zaplaty \"X\": Platnosc= pusta\n"));
    std::string want = "Tabele w folderze " + fixture::folder_name_of_program(folder.path) + ":\n" +
                       counts(marked ? "0x64 = cp852" : "brak znacznika") + "Faktura Nr=" + number +
                       ", pozycji: 3\nOstrzezenia: 1\n";
    if (!marked) {
      want +=
          "Znaki spoza ASCII czytane jako polskie litery: cp852 10 z 10, mazovia 3 z 10, cp1250 0 "
          "z 10\n"
          "Przy --to-code dodaj --from-code=cp852\n";
    }
    EXPECT_EQ(run.out, fixture::error_lines(want));
    EXPECT_EQ(fixture::entry_names(folder.path), kTables);
  }
  // Tables it cannot read: the run's own message, status 1.
  fixture::TempFolder folder;
  const fixture::RunResult run = fixture::run_invoice_export(folder.path, {"--info"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Niemozliwe otwarcie dfaktura.dbf\r\n");
}

// --no-clobber: an existing output is refused and stays as it was; of runs started
// at once on a missing path, exactly one writes it, whole.
TEST(Options, NoClobber) {
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  fixture::write_file(folder.path / "faktura.txt", kEarlierInvoice);
  const fixture::RunResult refused =
      fixture::run_invoice_export(folder.path, {"--no-clobber", "faktura.txt"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "Niemozliwe otwarcie faktura.txt\r\n");
  EXPECT_EQ(refused.err,
            fixture::error_lines("Niemozliwe otwarcie faktura.txt: plik juz istnieje\n"));
  EXPECT_EQ(fixture::read_file(folder.path / "faktura.txt"), kEarlierInvoice);
}

TEST(Options, NoClobberRace) {
  if (fixture::under_valgrind()) GTEST_SKIP() << "a race of many runs, not a memory check";
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  fixture::TempFolder exchange;
  const std::string output = (exchange.path / "faktura.txt").string();
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    fs::remove(output);
    std::vector<int> processes;
    for (int i = 0; i < 6; ++i) {
      processes.push_back(fixture::start_invoice_export(folder.path, {"--no-clobber", output}));
    }
    int written = 0;
    for (const int process : processes) {
      const int status = fixture::wait_for_exit(process);
      EXPECT_TRUE(status == 0 || status == 1) << status;
      written += status == 0 ? 1 : 0;
    }
    EXPECT_EQ(written, 1);
    EXPECT_EQ(fixture::read_file(output), fixture::golden_invoice());
    EXPECT_EQ(fixture::entry_names(exchange.path), std::vector<std::string>{"faktura.txt"});
  }
}

// --tables: the tables come from another folder (in any letter case there); the output
// path stays relative to the working folder, and may not be one of those tables.
TEST(Options, TablesFromAnotherFolder) {
  fixture::TempFolder work;
  fs::create_directory(work.path / "tabele");
  const InvoiceTables tables = fixture::sample_invoice();
  fixture::write_file(work.path / "tabele" / "DFAKTURA.DBF", fixture::table_bytes(tables.invoice));
  fixture::write_file(work.path / "tabele" / "dpozycja.dbf",
                      fixture::table_bytes(tables.positions));
  fixture::write_file(work.path / "tabele" / "Dtowar.dbf", fixture::table_bytes(tables.goods));
  const std::vector<std::string> table_files = {"DFAKTURA.DBF", "Dtowar.dbf", "dpozycja.dbf"};

  const fixture::RunResult run =
      fixture::run_invoice_export(work.path, {"--tables=tabele", "faktura.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(fixture::read_file(work.path / "faktura.txt"), fixture::golden_invoice());

  const std::string absolute = (work.path / "tabele").string();
  for (const std::string& output : {std::string("tabele/DTOWAR.DBF"), absolute + "/dpozycja.dbf"}) {
    SCOPED_TRACE(output);
    const fixture::RunResult refused =
        fixture::run_invoice_export(work.path, {"--tables", absolute, output});
    EXPECT_EQ(refused.status, 1);
    const std::string table = output.ends_with("DBF") ? "dtowar.dbf" : "dpozycja.dbf";
    EXPECT_EQ(refused.err,
              fixture::error_lines("Plik wyjsciowy " + output + " to tabela " + table + "\n"));
  }
  EXPECT_EQ(fixture::entry_names(work.path / "tabele"), table_files);
  EXPECT_EQ(fixture::read_file(work.path / "tabele" / "Dtowar.dbf"),
            fixture::table_bytes(tables.goods));

  const fixture::RunResult missing =
      fixture::run_invoice_export(work.path, {"--tables=brak", "inna.txt"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "Niemozliwe otwarcie brak\r\n");
  EXPECT_EQ(missing.err, fixture::error_lines("Niemozliwe otwarcie brak: brak folderu\n"));
  const fixture::RunResult file =
      fixture::run_invoice_export(work.path, {"--tables=tabele/dpozycja.dbf", "inna.txt"});
  EXPECT_EQ(file.status, 1);
  EXPECT_EQ(file.out, "Niemozliwe otwarcie tabele/dpozycja.dbf\r\n");
  EXPECT_EQ(file.err,
            fixture::error_lines("Niemozliwe otwarcie tabele/dpozycja.dbf: to nie jest folder\n"));
  fs::remove(work.path / "tabele" / "Dtowar.dbf");
  const fixture::RunResult no_goods =
      fixture::run_invoice_export(work.path, {"--tables=tabele", "inna.txt"});
  EXPECT_EQ(no_goods.status, 1);
  EXPECT_EQ(no_goods.err,
            fixture::error_lines("Niemozliwe otwarcie dtowar.dbf: brak pliku w folderze tabele\n"));
  EXPECT_FALSE(fs::exists(work.path / "inna.txt"));
}

// Each warning for a table that is probably wrong, on standard error by default and
// with --warnings. The same run with --no-warnings prints none, and writes the same
// file with the same status; with --strict the run prints the same warnings and then
// fails, the earlier invoice left as it was.
TEST(Options, WarningsForWhatIsProbablyWrong) {
  struct Case {
    const char* what;
    void (*edit)(InvoiceTables&);
    std::string warnings;
  };
  const Case kCases[] = {
      {"nothing wrong", [](InvoiceTables&) {}, ""},
      {"the whole catalogue as goods",
       [](InvoiceTables& t) { t.goods.records.push_back(t.goods.records.front()); },
       "Liczba rekordow w dtowar.dbf (4) inna niz w dpozycja.dbf (3)\n"},
      {"payment letter in lower case",
       [](InvoiceTables& t) { fixture::set_value(t.invoice, "SPOS_ZAPL", "przelew"); },
       "Sposob zaplaty \"p\" mala litera: Platnosc= pusta (P to przelew)\n"},
      {"unknown payment letter",
       [](InvoiceTables& t) { fixture::set_value(t.invoice, "SPOS_ZAPL", "X"); },
       "Nieznany sposob zaplaty \"X\": Platnosc= pusta\n"},
      {"blank date", [](InvoiceTables& t) { fixture::set_value(t.invoice, "TERMIN", ""); },
       "Niepoprawna data TERMIN: \"  .  .  \"\n"},
      {"quantity with a comma",
       [](InvoiceTables& t) { fixture::set_value(t.positions, "ILOSC", "1,5", 1); },
       "Pole ILOSC w pozycji 2 nie jest liczba: \"1,5\" (odczytano 1)\n"},
      {"rate with letters",
       [](InvoiceTables& t) { fixture::set_value(t.goods, "PODA_OBRO", "8x", 1); },
       "Pole PODA_OBRO w pozycji 2 nie jest liczba: \"8x\" (odczytano 8)\n"},
      {"deleted records",
       [](InvoiceTables& t) {
         t.invoice.deleted = {true};
         t.goods.deleted = {false, false, true};
       },
       "Usuniety rekord z dfaktura.dbf wyeksportowany w naglowku\n"
       "Usuniety rekord z dtowar.dbf wyeksportowany w pozycji 3\n"},
      {"no positions", [](InvoiceTables& t) { t.positions.record_count = 0; },
       "Liczba rekordow w dtowar.dbf (3) inna niz w dpozycja.dbf (0)\nFaktura bez pozycji\n"},
      {"quantity 0", [](InvoiceTables& t) { fixture::set_value(t.positions, "ILOSC", "0"); },
       "Zerowa ilosc w pozycji 1\n"},
      {"a missing field", [](InvoiceTables& t) { fixture::rename_field(t.goods, "JM", "JEDN"); },
       "Brak pola JM w dtowar.dbf\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    InvoiceTables tables = fixture::sample_invoice();
    c.edit(tables);
    fixture::TempFolder folder;
    fixture::write_tables(folder.path, tables);

    const fixture::RunResult silent =
        fixture::run_invoice_export(folder.path, {"--no-warnings", "faktura.txt"});
    EXPECT_EQ(silent.status, 0);
    EXPECT_EQ(silent.out, "");
    EXPECT_EQ(silent.err, "");
    const std::string invoice = fixture::read_file(folder.path / "faktura.txt");

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"faktura.txt"},
          {"--warnings", "faktura.txt"},
          {"--no-warnings", "--warnings", "faktura.txt"}}) {
      SCOPED_TRACE(arguments.front());
      fs::remove(folder.path / "faktura.txt");
      const fixture::RunResult warned = fixture::run_invoice_export(folder.path, arguments);
      EXPECT_EQ(warned.status, silent.status);
      EXPECT_EQ(warned.out, silent.out);
      EXPECT_EQ(warned.err, fixture::error_lines(c.warnings));
      EXPECT_EQ(fixture::read_file(folder.path / "faktura.txt"), invoice);
    }

    fixture::write_file(folder.path / "faktura.txt", kEarlierInvoice);
    const fixture::RunResult strict =
        fixture::run_invoice_export(folder.path, {"--strict", "faktura.txt"});
    if (c.warnings.empty()) {
      EXPECT_EQ(strict.status, 0);
      EXPECT_EQ(strict.err, "");
      continue;
    }
    const std::size_t count = std::count(c.warnings.begin(), c.warnings.end(), '\n');
    const std::string strict_failed =
        "Tryb --strict: ostrzezenia (" + std::to_string(count) + "), plik faktura.txt bez zmian\n";
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.err, fixture::error_lines(c.warnings + strict_failed));
    // Without the warnings shown, --strict counts them all the same.
    const fixture::RunResult strict_silent =
        fixture::run_invoice_export(folder.path, {"--strict", "--no-warnings", "faktura.txt"});
    EXPECT_EQ(strict_silent.status, 1);
    EXPECT_EQ(strict_silent.err, fixture::error_lines(strict_failed));
    EXPECT_EQ(fixture::read_file(folder.path / "faktura.txt"), kEarlierInvoice);
    EXPECT_EQ(fixture::entry_names(folder.path), with(kTables, "faktura.txt"));
  }
}

// --strict with the null device as the output is a check of the tables.
TEST(Options, StrictCheckOfTheTables) {
  const std::string null_device = fixture::program_is_windows() ? "NUL" : "/dev/null";
  fixture::TempFolder folder;
  InvoiceTables tables = fixture::sample_invoice();
  fixture::write_tables(folder.path, tables);
  EXPECT_EQ(fixture::run_invoice_export(folder.path, {"--strict", null_device}).status, 0);
  fixture::set_value(tables.invoice, "SPOS_ZAPL", "?");
  fixture::write_tables(folder.path, tables);
  const fixture::RunResult run =
      fixture::run_invoice_export(folder.path, {"--strict", null_device});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            fixture::error_lines(
                "Nieznany sposob zaplaty \"?\": Platnosc= pusta\nTryb --strict: ostrzezenia "
                "(1), plik " +
                null_device + " bez zmian\n"));
  EXPECT_EQ(fixture::entry_names(folder.path), kTables);
}

// The usage text names every code page for --to-code, its lines no wider than 80
// columns however many the code pages are.
TEST(Options, UsageListsTheCodePages) {
  fixture::TempFolder folder;
  const fixture::RunResult help = fixture::run_invoice_export(folder.path, {"--help"});
  ASSERT_EQ(help.status, 0);
  std::string words;  // the text with every run of white space as one space
  std::size_t line_width = 0;
  for (const char c : help.out) {
    line_width = c == '\n' || c == '\r' ? 0 : line_width + 1;
    EXPECT_LE(line_width, 80U) << help.out;
    if (c != ' ' && c != '\n' && c != '\r') {
      words += c;
    } else if (!words.empty() && words.back() != ' ') {
      words += ' ';
    }
  }
  EXPECT_NE(words.find("--to-code=KOD PLIK w stronie kodowej KOD: " +
                       text::code_page_list(text::CodePages::all, " albo ") + " --from-code=KOD"),
            std::string::npos)
      << help.out;
}

// Goods whose names hold every byte a code page gives a character, 0x80 to 0xFF, and
// the code page named in the tables' headers.
InvoiceTables tables_with_every_letter(unsigned code_page, std::uint8_t mark) {
  InvoiceTables tables = fixture::sample_invoice();
  std::string letters;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    if (fixture::reference_convert(code_page, fixture::kReferenceUtf8, one)) letters += one;
  }
  tables.goods.fields[1].width = 128;  // TOWAR
  fixture::set_value(tables.goods, "TOWAR", letters, 1);
  // The sample's other texts in ASCII, which every code page shares.
  fixture::set_value(tables.goods, "TOWAR", "Usluga pakowania", 2);
  fixture::set_value(tables.goods, "JM", "usl", 2);
  fixture::set_value(tables.invoice, "NR_WEWN", letters.substr(0, 10));
  tables.invoice.language_driver = mark;
  tables.positions.language_driver = mark;
  tables.goods.language_driver = mark;
  return tables;
}

// The invoice file converted is, byte for byte, the invoice as stored run through the
// system's own conversion; the code page comes from --from-code or from the marks in
// the tables' headers alike. Every code page of the registry that the system knows,
// with the first of its marks.
TEST(Options, ConversionIsTheSystemsConversion) {
  for (const text::CodePageRow& row : text::code_page_rows()) {
    const std::optional<unsigned> code_page = fixture::reference_number(row);
    if (row.characters == nullptr || !code_page) continue;  // UTF-8; Mazovia below
    const std::string name(row.names[0]);
    const std::uint8_t mark = row.language_drivers[0];
    SCOPED_TRACE(name);
    fixture::TempFolder folder;
    fixture::write_tables(folder.path, tables_with_every_letter(*code_page, mark));
    ASSERT_EQ(fixture::run_invoice_export(folder.path, {"stored.txt"}).status, 0);
    const std::string stored = fixture::read_file(folder.path / "stored.txt");
    const fixture::RunResult named = fixture::run_invoice_export(
        folder.path, {"--from-code", name, "--to-code=utf-8", "named.txt"});
    EXPECT_EQ(named.status, 0) << named.err;
    const std::optional<std::string> expected =
        fixture::reference_convert(*code_page, fixture::kReferenceUtf8, stored);
    ASSERT_TRUE(expected);
    EXPECT_EQ(fixture::read_file(folder.path / "named.txt"), *expected);
    if (mark == 0) continue;  // no header names it
    const fixture::RunResult marked =
        fixture::run_invoice_export(folder.path, {"--to-code=UTF-8", "marked.txt"});
    EXPECT_EQ(marked.status, 0) << marked.err;
    EXPECT_EQ(fixture::read_file(folder.path / "marked.txt"), *expected);
  }

  // Into a code page of one byte a letter: the sample's Polish letters, 852 to 1250.
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  const fixture::RunResult run = fixture::run_invoice_export(
      folder.path, {"--from-code=cp852", "--to-code=cp1250", "faktura.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(fixture::read_file(folder.path / "faktura.txt"),
            fixture::reference_convert(852, 1250, fixture::golden_invoice()));
}

// Mazovia, which the system does not know: its Polish letters, as UTF-8.
TEST(Options, MazoviaLetters) {
  const fixture::Export result = fixture::export_tables(
      fixture::sample_invoice(),
      {.edit =
           [](InvoiceTables& t) {
             fixture::set_value(
                 t.goods, "TOWAR",
                 "\x86\x8d\x8f\x90\x91\x92\x95\x98\x9c\x9e\xa0\xa1\xa2\xa3\xa4\xa5\xa6\xa7");
             t.goods.language_driver = 0x69;
           },
       .options = {"--to-code=utf-8"}});
  EXPECT_EQ(result.run.status, 0) << result.run.err;
  EXPECT_EQ(fixture::line_value(result.invoice.value_or(""), "Nazwa="),
            "ąćĄĘęłĆŚŁśŹŻóÓńŃźż" + std::string(40 - 18, ' '));
}

// What stops a conversion: a letter the target has no byte for, and tables that do
// not say their code page, or say different ones. Status 1, nothing written.
TEST(Options, ConversionFailures) {
  struct Case {
    const char* what;
    void (*edit)(InvoiceTables&);
    std::vector<std::string> options;
    std::string err;
  };
  const Case kCases[] = {
      {"a box-drawing byte into code page 1250",
       [](InvoiceTables& t) { fixture::set_value(t.goods, "TOWAR", "Ramka \xb0", 1); },
       {"--from-code=cp852", "--to-code=cp1250"},
       "Znak 0xB0 (cp852) w polu TOWAR w pozycji 2 nie do zapisania w cp1250: cp1250 nie ma "
       "znaku \u2591 (U+2591)\n"},
      {"a Polish letter into code page 437",
       [](InvoiceTables&) {},
       {"--from-code=cp852", "--to-code=cp437"},
       "Znak 0xBD (cp852) w polu TOWAR w pozycji 2 nie do zapisania w cp437: cp437 nie ma znaku "
       "\u017B (U+017B)\n"},
      {"a byte code page 1250 leaves undefined",
       [](InvoiceTables& t) { fixture::set_value(t.invoice, "NR_WEWN_R", "20\x81"); },
       {"--from-code=cp1250", "--to-code=utf-8"},
       "Znak 0x81 (cp1250) w polu NR_WEWN_R w naglowku nie do zapisania w utf-8: w cp1250 ten "
       "bajt nie jest znakiem\n"},
      // A --from-code the tables' marks contradict is named where a byte proves it wrong.
      {"a byte --from-code leaves undefined, the marks naming another code page",
       [](InvoiceTables& t) {
         t.invoice.language_driver = t.positions.language_driver = t.goods.language_driver = 0x64;
         fixture::set_value(t.invoice, "NR_WEWN_R", "20\x81");
       },
       {"--from-code=cp1250", "--to-code=utf-8"},
       "Znak 0x81 (cp1250) w polu NR_WEWN_R w naglowku nie do zapisania w utf-8: w cp1250 ten "
       "bajt nie jest znakiem; tabele maja znacznik cp852\n"},
      // The sample's texts hold ten bytes beyond ASCII, all Polish letters in code page
      // 852 (the invoice's second record and the fields not exported count too).
      {"no mark in any table",
       [](InvoiceTables&) {},
       {"--to-code=utf-8"},
       "Brak znacznika strony kodowej w tabelach: podaj --from-code (znaki spoza ASCII czytane "
       "jako polskie litery: cp852 10 z 10, mazovia 3 z 10, cp1250 0 z 10; wpisz "
       "--from-code=cp852)\n"},
      {"no mark, and texts in ASCII",
       [](InvoiceTables& t) {
         t.invoice.records.resize(1);
         fixture::set_value(t.invoice, "NABYWCA", "Sklep");
         fixture::set_value(t.goods, "TOWAR", "Zelazko", 1);
         fixture::set_value(t.goods, "TOWAR", "Usluga", 2);
         fixture::set_value(t.goods, "JM", "usl", 2);
       },
       {"--to-code=cp1250"},
       "Brak znacznika strony kodowej w tabelach: podaj --from-code (teksty tabel sa w ASCII: "
       "kazda strona kodowa da ten sam plik; wpisz np. --from-code=cp852)\n"},
      {"marks that disagree",
       [](InvoiceTables& t) {
         t.invoice.language_driver = 0x64;
         t.goods.language_driver = 0xC8;
       },
       {"--to-code=utf-8"},
       "Tabele w roznych stronach kodowych (dfaktura.dbf: cp852, dtowar.dbf: cp1250): podaj "
       "--from-code\n"},
      {"a mark this program does not know",
       [](InvoiceTables& t) { t.positions.language_driver = 0x4D; },
       {"--to-code=utf-8"},
       "Nieznany znacznik strony kodowej 0x4D w dpozycja.dbf: podaj --from-code\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const fixture::Export result = fixture::export_tables(
        fixture::sample_invoice(),
        {.edit = c.edit, .options = c.options, .earlier = std::string(kEarlierInvoice)});
    EXPECT_EQ(result.run.status, 1);
    EXPECT_EQ(result.run.err, fixture::error_lines(c.err));
    EXPECT_EQ(result.invoice, kEarlierInvoice);
    EXPECT_EQ(result.names, with(kTables, "faktura.txt"));
  }
}

}  // namespace
