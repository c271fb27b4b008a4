// The messages the README documents are the ones the program prints: each row of its
// message table is produced by a run, as a line of the stream the table names, with
// status 1 for a failure and 0 for a warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "invoice_tables.hpp"

namespace {

using fixture::InvoiceTables;

// One row of the README's message table: the message text with its placeholders, and the stream it
// names.
struct DocumentedMessage {
  std::string text;    // between the backticks, with <file>, <table> or <path> in it
  std::string stream;  // "stdout" or "stderr"
};

// The rows of the README table headed "| Message | Stream | Meaning |".
std::vector<DocumentedMessage> readme_messages() {
  // README_PATH comes from the build. If the file cannot be opened, the loop reads nothing and the
  // vector stays empty, so the count assertion in the test fails.
  std::ifstream readme(README_PATH);
  std::vector<DocumentedMessage> messages;
  // Becomes true at the header row, so only rows after the header are collected.
  bool in_table = false;
  for (std::string line; std::getline(readme, line);) {
    // Rows are matched from the line start, so the header must be written exactly this way, with
    // single spaces.
    if (line.starts_with("| Message | Stream |")) {
      in_table = true;
    } else if (in_table && !line.starts_with("|")) {
      // The first line not starting with "|" (a blank line, for example) ends the table. Only the
      // first table with this header is read.
      break;
    } else if (in_table && line.starts_with("| `")) {
      // The text starts at index 3, after "| `", and ends at the next backtick. A message that
      // contained a backtick would be cut short there.
      const std::size_t end = line.find('`', 3);
      // The stream cell starts two characters after the "| " that follows the text. For "| `Brak
      // pamieci` | stderr |", end is 15, the "| " is at 17 and stream is 19.
      const std::size_t stream = line.find("| ", end) + 2;
      // Six characters fit both "stdout" and "stderr" exactly.
      messages.push_back({line.substr(3, end - 3), line.substr(stream, 6)});
    }
  }
  return messages;
}

// How to produce one message. Scenarios are brace-initialised in member order, so an entry that
// gives only the first three members gets the defaults: a "\n" line end, status 1 and a run on
// every system.
struct Scenario {
  // Called once the sample tables are in the folder. It may change the in-memory tables, rewrite
  // or remove a table, or add files. A null pointer leaves the sample as written.
  void (*edit)(InvoiceTables&, const std::filesystem::path& folder);  // after writing
  // The command-line arguments for invoice-export, run in the temporary folder.
  std::vector<std::string> arguments;
  // Placeholder to value. The map is ordered by key, so placeholders are replaced in key order.
  std::map<std::string, std::string> placeholders;
  // Any other value, including the empty string, is appended to the expected text unchanged, on
  // either stream.
  std::string line_end = "\n";  // "\n" for the stream's own line end
  // The expected exit status: 1 for a failing run, 0 for a run that only warns.
  int status = 1;
  // Scenarios marked this way are skipped when the program under test is a Windows build.
  bool unix_only = false;
};

// A run that gives each documented message, by the message's text in the README.
const std::map<std::string, Scenario>& scenarios() {
  // Built once on first use. Each key must match a README row's text exactly, or that row finds no
  // scenario.
  static const std::map<std::string, Scenario> kScenarios = {
      {"Brak parametru - nazwa pliku wyjściowego", {nullptr, {}, {{"ś", "\x9e"}}, ""}},
      {"Brak parametru: nazwa pliku wyjsciowego (invoice-export --help)", {nullptr, {}, {}}},
      {"Niemozliwe otwarcie <file>",
       {[](InvoiceTables&, const std::filesystem::path& f) {
          // With the goods table missing, opening it fails and the message names dtowar.dbf.
          std::filesystem::remove(f / "dtowar.dbf");
        },
        {"faktura.txt"},
        {{"<file>", "dtowar.dbf"}}}},
      {"Plik wyjsciowy <path> to tabela <table>",
       {nullptr, {"./dfaktura.dbf"}, {{"<path>", "./dfaktura.dbf"}, {"<table>", "dfaktura.dbf"}}}},
      {"Uszkodzony naglowek <table>",
       {[](InvoiceTables& t, const std::filesystem::path& f) {
          std::string bytes = fixture::table_bytes(t.positions);
          // Writes zero as a 16-bit little-endian value at byte offset 8 of the serialised
          // positions table, which is meant to produce the damaged-header message for
          // dpozycja.dbf.
          fixture::put_u16le(bytes, 8, 0);
          fixture::write_file(f / "dpozycja.dbf", bytes);
        },
        {"faktura.txt"},
        {{"<table>", "dpozycja.dbf"}}}},
      {"Brak rekordu w dfaktura.dbf",
       {[](InvoiceTables& t, const std::filesystem::path& f) {
          // An invoice table with a header but no records.
          t.invoice.records.clear();
          fixture::write_file(f / "dfaktura.dbf", fixture::table_bytes(t.invoice));
        },
        {"faktura.txt"},
        {}}},
      {"Niepelna tabela dpozycja.dbf",
       {[](InvoiceTables& t, const std::filesystem::path& f) {
          // The header claims 4 records. The sample positions table holds 3, as the count scenario
          // below expects 3 for dpozycja.dbf.
          t.positions.record_count = 4;
          fixture::write_file(f / "dpozycja.dbf", fixture::table_bytes(t.positions));
        },
        {"faktura.txt"},
        {}}},
      {"Niepelna tabela dtowar.dbf",
       {[](InvoiceTables& t, const std::filesystem::path& f) {
          // With its last record gone, dtowar.dbf has fewer records than dpozycja.dbf.
          t.goods.records.pop_back();
          fixture::write_file(f / "dtowar.dbf", fixture::table_bytes(t.goods));
        },
        {"faktura.txt"},
        {}}},
      {"Niemozliwe otwarcie <file>: <reason>",
       {[](InvoiceTables&, const std::filesystem::path& f) {
          // The output name "sub" is a directory, so opening it for writing fails and the message
          // gives the reason "to jest folder".
          std::filesystem::create_directory(f / "sub");
        },
        {"sub"},
        {{"<file>", "sub"}, {"<reason>", "to jest folder"}}}},
      // Reading /proc/self/mem from its start fails with an I/O error: a regular file
      // that cannot be read.
      {"Blad odczytu <table>: <reason>",
       {[](InvoiceTables&, const std::filesystem::path& f) {
          // create_symlink throws if the link path already exists, so the written table is removed
          // first.
          std::filesystem::remove(f / "dtowar.dbf");
          std::filesystem::create_symlink("/proc/self/mem", f / "dtowar.dbf");
        },
        {"faktura.txt"},
        {{"<table>", "dtowar.dbf"}, {"<reason>", "Input/output error"}},
        "\n",
        1,
        true}},
      {"Blad zapisu <file>: <reason>",
       {nullptr, {"/dev/full"}, {{"<file>", "/dev/full"}, {"<reason>", "brak miejsca na dysku"}}}},
      {"Brak pola <field> w <table>",
       {[](InvoiceTables& t, const std::filesystem::path& f) {
          // The goods table loses its JM column. The message is a warning, so this scenario
          // expects status 0.
          fixture::rename_field(t.goods, "JM", "JEDN");
          fixture::write_file(f / "dtowar.dbf", fixture::table_bytes(t.goods));
        },
        {"faktura.txt"},
        {{"<field>", "JM"}, {"<table>", "dtowar.dbf"}},
        "\n",
        0}},
      {"Zerowa ilosc w pozycji <n>",
       {[](InvoiceTables& t, const std::filesystem::path& f) {
          // Record indices start at 0 and the message counts from 1: index 2 is reported as
          // "pozycji 3".
          fixture::set_value(t.positions, "ILOSC", "0", 2);
          fixture::write_file(f / "dpozycja.dbf", fixture::table_bytes(t.positions));
        },
        {"faktura.txt"},
        {{"<n>", "3"}},
        "\n",
        0}},
      {"Koniec linii zamieniony na spacje: <field> <where>",
       {[](InvoiceTables& t, const std::filesystem::path& f) {
          // A newline inside a field value. Index 1 is reported as "w pozycji 2".
          fixture::set_value(t.goods, "JM", "a\nb", 1);
          fixture::write_file(f / "dtowar.dbf", fixture::table_bytes(t.goods));
        },
        {"faktura.txt"},
        {{"<field>", "JM"}, {"<where>", "w pozycji 2"}},
        "\n",
        0}},
      {"Uzycie: invoice-export [OPCJE] PLIK", {nullptr, {"-x"}, {}}},
      {"Nieznana opcja <argument> (jesli to nazwa pliku, wpisz <path>; wszystkie opcje: --help)",
       {nullptr, {"-x"}, {{"<argument>", "-x"}, {"<path>", "./-x"}}}},
      {"Nieznana opcja <argument> (czy chodzi o <option>? wszystkie opcje: --help)",
       {nullptr,
        {"--tocode=cp1250", "faktura.txt"},
        {{"<argument>", "--tocode=cp1250"}, {"<option>", "--to-code=cp1250"}}}},
      {"Pominieto argumenty po nazwie pliku: <arguments>",
       {nullptr, {"faktura.txt", "inny.txt"}, {{"<arguments>", "inny.txt"}}, "\n", 0}},
      {"Brak wartosci opcji <option>", {nullptr, {"--to-code"}, {{"<option>", "--to-code"}}}},
      {"Opcja <option> nie przyjmuje wartosci",
       {nullptr, {"--strict=1", "faktura.txt"}, {{"<option>", "--strict"}}}},
      {"Niepoprawna wartosc <option>=<value>; dozwolone: <codes>",
       {nullptr,
        {"--to-code=x", "faktura.txt"},
        {{"<option>", "--to-code"},
         {"<value>", "x"},
         {"<codes>", "cp852, mazovia, cp1250, cp437, cp850, cp1252, utf-8"}}}},
      {"Brak znacznika strony kodowej w tabelach: podaj --from-code (<hint>)",
       {nullptr,
        {"--to-code=utf-8", "faktura.txt"},
        {{"<hint>",
          "znaki spoza ASCII czytane jako polskie litery: cp852 10 z 10, mazovia 3 z 10, cp1250 0 "
          "z 10; wpisz "
          "--from-code=cp852"}}}},
      {"Nieznany znacznik strony kodowej 0x<byte> w <table>: podaj --from-code",
       {[](InvoiceTables& t, const std::filesystem::path& f) {
          // The message prints this byte as two upper-case hex digits, "4D".
          t.positions.language_driver = 0x4D;
          fixture::write_file(f / "dpozycja.dbf", fixture::table_bytes(t.positions));
        },
        {"--to-code=utf-8", "faktura.txt"},
        {{"<byte>", "4D"}, {"<table>", "dpozycja.dbf"}}}},
      {"Tabele w roznych stronach kodowych (<table>: <code>, <other>: <page>): podaj --from-code",
       {[](InvoiceTables& t, const std::filesystem::path& f) {
          // The two tables get different markers. The expected message pairs dfaktura.dbf with
          // cp852 and dtowar.dbf with cp1250.
          t.invoice.language_driver = 0x64;
          t.goods.language_driver = 0xC8;
          // Rewrites all tables, so both changed markers reach the folder.
          fixture::write_tables(f, t);
        },
        {"--to-code=utf-8", "faktura.txt"},
        {{"<table>", "dfaktura.dbf"},
         {"<code>", "cp852"},
         {"<other>", "dtowar.dbf"},
         {"<page>", "cp1250"}}}},
      {"Znak 0x<byte> (<code>) w polu <field> <where> nie do zapisania w <target>: <target> nie "
       "ma znaku <letter> (U+<number>)",
       {[](InvoiceTables& t, const std::filesystem::path& f) {
          // With --from-code=cp852 and --to-code=cp1250, the expected message says this byte reads
          // as U+2591, which cp1250 lacks.
          fixture::set_value(t.goods, "JM", "\xb0", 1);
          fixture::write_file(f / "dtowar.dbf", fixture::table_bytes(t.goods));
        },
        {"--from-code=cp852", "--to-code=cp1250", "faktura.txt"},
        {{"<byte>", "B0"},
         {"<code>", "cp852"},
         {"<field>", "JM"},
         {"<where>", "w pozycji 2"},
         {"<target>", "cp1250"},
         {"<letter>", "\u2591"},
         {"<number>", "2591"}}}},
      {"Znak 0x<byte> (<code>) w polu <field> <where> nie do zapisania w <target>: w <code> ten "
       "bajt nie jest znakiem",
       {[](InvoiceTables& t, const std::filesystem::path& f) {
          // Index 0 is reported as "w pozycji 1". The message says this byte is no character in
          // cp1250.
          fixture::set_value(t.goods, "JM", "\x81", 0);
          fixture::write_file(f / "dtowar.dbf", fixture::table_bytes(t.goods));
        },
        {"--from-code=cp1250", "--to-code=utf-8", "faktura.txt"},
        {{"<byte>", "81"},
         {"<code>", "cp1250"},
         {"<field>", "JM"},
         {"<where>", "w pozycji 1"},
         {"<target>", "utf-8"}}}},
      {"Tryb --strict: ostrzezenia (<n>), plik <path> bez zmian",
       {[](InvoiceTables& t, const std::filesystem::path& f) {
          // Gives one warning, which --strict turns into a failure that leaves faktura.txt
          // unchanged. The same edit with --warnings below gives status 0.
          fixture::set_value(t.invoice, "SPOS_ZAPL", "X");
          fixture::write_file(f / "dfaktura.dbf", fixture::table_bytes(t.invoice));
        },
        {"--strict", "faktura.txt"},
        {{"<n>", "1"}, {"<path>", "faktura.txt"}}}},
      {"Liczba rekordow w dtowar.dbf (<n>) inna niz w dpozycja.dbf (<m>)",
       {[](InvoiceTables& t, const std::filesystem::path& f) {
          // Duplicating the first goods record gives 4 records against the 3 in dpozycja.dbf.
          t.goods.records.push_back(t.goods.records.front());
          fixture::write_file(f / "dtowar.dbf", fixture::table_bytes(t.goods));
        },
        {"--warnings", "faktura.txt"},
        {{"<n>", "4"}, {"<m>", "3"}},
        "\n",
        0}},
      {"Nieznany sposob zaplaty \"<text>\": Platnosc= pusta",
       {[](InvoiceTables& t, const std::filesystem::path& f) {
          fixture::set_value(t.invoice, "SPOS_ZAPL", "X");
          fixture::write_file(f / "dfaktura.dbf", fixture::table_bytes(t.invoice));
        },
        {"--warnings", "faktura.txt"},
        {{"<text>", "X"}},
        "\n",
        0}},
      {"Sposob zaplaty \"<letter>\" mala litera: Platnosc= pusta (<upper> to <word>)",
       {[](InvoiceTables& t, const std::filesystem::path& f) {
          // The value starts with a lower-case letter, so the message shows "g", its upper-case
          // form "G" and the whole word.
          fixture::set_value(t.invoice, "SPOS_ZAPL", "gotowka");
          fixture::write_file(f / "dfaktura.dbf", fixture::table_bytes(t.invoice));
        },
        {"--warnings", "faktura.txt"},
        {{"<letter>", "g"}, {"<upper>", "G"}, {"<word>", "gotowka"}},
        "\n",
        0}},
      {"Niepoprawna data <field>: \"<written>\"",
       {[](InvoiceTables& t, const std::filesystem::path& f) {
          // The expected message quotes the date as the program writes it, "26.-1.-1", not the
          // stored text.
          fixture::set_value(t.invoice, "DAT_S", "2026-1-1");
          fixture::write_file(f / "dfaktura.dbf", fixture::table_bytes(t.invoice));
        },
        {"--warnings", "faktura.txt"},
        {{"<field>", "DAT_S"}, {"<written>", "26.-1.-1"}},
        "\n",
        0}},
      {"Pole <field> <where> nie jest liczba: \"<text>\" (odczytano <number>)",
       {[](InvoiceTables& t, const std::filesystem::path& f) {
          // The value "12x" is reported as read to the number 12.
          fixture::set_value(t.positions, "WART_ZL", "12x", 2);
          fixture::write_file(f / "dpozycja.dbf", fixture::table_bytes(t.positions));
        },
        {"--warnings", "faktura.txt"},
        {{"<field>", "WART_ZL"}, {"<where>", "w pozycji 3"}, {"<text>", "12x"}, {"<number>", "12"}},
        "\n",
        0}},
      {"Usuniety rekord z <table> wyeksportowany <where>",
       {[](InvoiceTables& t, const std::filesystem::path& f) {
          // Only the first positions record is flagged as deleted, so the message says "w pozycji
          // 1".
          t.positions.deleted = {true};
          fixture::write_file(f / "dpozycja.dbf", fixture::table_bytes(t.positions));
        },
        {"--warnings", "faktura.txt"},
        {{"<table>", "dpozycja.dbf"}, {"<where>", "w pozycji 1"}},
        "\n",
        0}},
      {"Niepoprawna wartosc <option>=<value> (czy chodzi o <suggestion>?); dozwolone: <codes>",
       {nullptr,
        {"--to-code=windows1250", "faktura.txt"},
        {{"<option>", "--to-code"},
         {"<value>", "windows1250"},
         {"<suggestion>", "--to-code=cp1250"},
         {"<codes>", "cp852, mazovia, cp1250, cp437, cp850, cp1252, utf-8"}}}},
      {"Uzycie: export-invoice.bat [OPCJE] [FOLDER-TABEL [PLIK-FAKTURY [DZIENNIK]]]",
       {nullptr, {"--launcher=export-invoice.bat", "--tables=x"}, {}}},
      {"Opcja <option> jest tu niedozwolona: <instead>",
       {nullptr,
        {"--launcher=export-invoice.bat", "--tables=x"},
        {{"<option>", "--tables"},
         {"<instead>",
          "folder tabel podaj jako pierwsza sciezke albo w TABELE= w pliku ustawien"}}}},
      {"Za duzo argumentow (<argument>): najwyzej trzy sciezki; nazwe ze spacja ujmij w "
       "cudzyslow",
       {nullptr, {"--launcher=export-invoice.bat", "a", "b", "c", "d"}, {{"<argument>", "d"}}}},
      {"Dziennik <log>: podaj pelna sciezke (<form>) albo sama nazwe pliku",
       {nullptr,
        {"--launcher=export-invoice.bat", ".", "faktura.txt", "logi/e.log"},
        {{"<log>", "logi/e.log"}, {"<form>", "{full path form}"}}}},
      {"Plik ustawien <file>: <reason>",
       {nullptr,
        {"--settings=brak.txt", "faktura.txt"},
        {{"<file>", "brak.txt"}, {"<reason>", "brak pliku"}}}},
      {"Plik ustawien <file>, wiersz <n>: nieznane ustawienie <name> (dozwolone: TABELE=, "
       "FAKTURA=, DZIENNIK=, OPCJE=)",
       {[](InvoiceTables&, const std::filesystem::path& f) {
          fixture::write_file(f / "ustawienia.txt", "# ustawienia\nKATALOG=x\n");
        },
        {"--settings=ustawienia.txt", "faktura.txt"},
        {{"<file>", "ustawienia.txt"}, {"<n>", "2"}, {"<name>", "KATALOG"}}}},
      {"Plik ustawien <file>, wiersz <n>: brak znaku = (wpisz NAZWA=wartosc; dozwolone: "
       "TABELE=, FAKTURA=, DZIENNIK=, OPCJE=)",
       {[](InvoiceTables&, const std::filesystem::path& f) {
          // A settings line with a name but no "=".
          fixture::write_file(f / "ustawienia.txt", "FAKTURA\n");
        },
        {"--settings=ustawienia.txt", "faktura.txt"},
        {{"<file>", "ustawienia.txt"}, {"<n>", "1"}}}},
      {"Plik ustawien <file>, wiersz <n>: <setting>=<value> nie jest pelna sciezka (<form>)",
       {[](InvoiceTables&, const std::filesystem::path& f) {
          // A relative path in TABELE= is refused with the system's form of a full path, filled in
          // later from the "{full path form}" mark.
          fixture::write_file(f / "ustawienia.txt", "TABELE=Eksport\n");
        },
        {"--settings=ustawienia.txt", "faktura.txt"},
        {{"<file>", "ustawienia.txt"},
         {"<n>", "1"},
         {"<setting>", "TABELE"},
         {"<value>", "Eksport"},
         {"<form>", "{full path form}"}}}},
      {"Plik ustawien <file>, wiersz <n>: <refusal>",
       {[](InvoiceTables&, const std::filesystem::path& f) {
          // An option in OPCJE= is refused with the same text the command line gives for
          // --strict=1.
          fixture::write_file(f / "ustawienia.txt", "OPCJE=--strict=1\n");
        },
        {"--settings=ustawienia.txt", "faktura.txt"},
        {{"<file>", "ustawienia.txt"},
         {"<n>", "1"},
         {"<refusal>", "Opcja --strict nie przyjmuje wartosci"}}}},
      {"Dziennik <log> to plik faktury: podaj inna nazwe dziennika",
       {nullptr, {"--log=faktura.txt", "faktura.txt"}, {{"<log>", "faktura.txt"}}}},
      {"Dziennik <log> to tabela <table>: podaj inna nazwe dziennika",
       {nullptr,
        {"--log=DTOWAR.DBF", "faktura.txt"},
        {{"<log>", "DTOWAR.DBF"}, {"<table>", "dtowar.dbf"}}}},
      {"Blad zapisu dziennika <log>: <reason>",
       {nullptr,
        {"--log=brak/eksport.log", "faktura.txt"},
        {{"<log>", "brak/eksport.log"}, {"<reason>", "brak folderu"}},
        "\n",
        0}},
      {"Faktura zapisana w <invoice>",
       {nullptr,
        {"--launcher=export-invoice.bat", ".", "faktura.txt"},
        {{"<invoice>", "{folder}faktura.txt"}},
        "\n",
        0}},
      {"Faktura nie zostala wyeksportowana do <invoice>",
       {nullptr,
        {"--launcher=export-invoice.bat", "brak", "faktura.txt"},
        {{"<invoice>", "{folder}faktura.txt"}}}},
      {"Eksport nie zostal uruchomiony (powod wyzej): popraw polecenie albo plik ustawien",
       {nullptr, {"--launcher=export-invoice.bat", "--tables=x"}, {}}},
      {"Faktura bez pozycji",
       {[](InvoiceTables& t, const std::filesystem::path& f) {
          // The header claims no records, so the invoice has no positions. This is a warning, with
          // status 0.
          t.positions.record_count = 0;
          fixture::write_file(f / "dpozycja.dbf", fixture::table_bytes(t.positions));
        },
        {"--warnings", "faktura.txt"},
        {},
        "\n",
        0}},
  };
  return kScenarios;
}

// Messages that another test makes: running out of memory needs a tight limit and the
// build without sanitizers (ExportRun.OutOfMemoryLeavesTheOutputAsItWas), a table that
// changes while it is read another process at work
// (StatusZero.ATableThatChangesWhileReadGivesNoMixedInvoice).
const std::set<std::string> kTestedElsewhere = {
    "Brak pamieci na fakture <path>", "Brak pamieci",
    "Tabela <table> zmieniona w trakcie odczytu: odczyt od nowa"};

// Each README row is checked by its own run in a fresh folder. EXPECT failures let the loop go on
// to later messages, while an ASSERT failure stops the whole test.
TEST(DocumentedMessages, EveryDocumentedMessageIsWhatTheProgramPrints) {
  const std::vector<DocumentedMessage> documented = readme_messages();
  // Equal counts, together with the lookup below succeeding for every row, mean every scenario is
  // documented, as long as the README lists no message twice.
  ASSERT_EQ(documented.size(), scenarios().size() + kTestedElsewhere.size())
      << "a message is documented or tested, not both";
  for (const DocumentedMessage& message : documented) {
    // Every failure in this pass reports the message it concerns.
    SCOPED_TRACE(message.text);
    if (kTestedElsewhere.contains(message.text)) continue;
    const auto found = scenarios().find(message.text);
    // A documented message with no run that produces it stops the test here.
    ASSERT_NE(found, scenarios().end()) << "no run produces this documented message";
    const Scenario& scenario = found->second;
    // Only the /proc/self/mem scenario is marked, as that path exists only on Unix-like systems.
    if (scenario.unix_only && fixture::program_is_windows()) continue;

    // Built from the README text, so the expected line follows the documentation and the output
    // must match it.
    std::string expected = message.text;
    for (const auto& [placeholder, value] : scenario.placeholders) {
      // Searching again after the inserted value keeps a value that contains its own placeholder
      // from being expanded again.
      for (std::size_t at = expected.find(placeholder); at != std::string::npos;
           at = expected.find(placeholder, at + value.size())) {
        expected.replace(at, placeholder.size(), value);
      }
    }
    // Lines on standard output end with CR LF, those on standard error as the system's.
    const bool on_output = message.stream == "stdout";
    // Example: "Faktura zapisana w <invoice>" on stdout, with the default line end, gets "\r\n". A
    // scenario with an empty line end gets nothing appended.
    expected += on_output && scenario.line_end == "\n" ? "\r\n" : scenario.line_end;
    // The line end is added before this call, so error_lines receives the complete line.
    if (!on_output) expected = fixture::error_lines(expected);

    // A fresh sample for every message, so one scenario's edits never reach the next.
    InvoiceTables tables = fixture::sample_invoice();
    fixture::TempFolder folder;
    // What depends on the folder and the system: the folder's full name with a
    // separator after it, and how a message shows the form of a full path.
    const bool windows = fixture::program_is_windows();
    // These marks are replaced after the placeholders, because placeholder values such as
    // "{folder}faktura.txt" bring the marks in. In the opposite order, those marks would stay in
    // the expected text.
    for (const auto& [mark, value] :
         {std::pair<std::string, std::string>{
              "{folder}", fixture::folder_name_of_program(folder.path) + (windows ? "\\" : "/")},
          std::pair<std::string, std::string>{"{full path form}",
                                              windows ? R"(C:\... albo \\serwer\...)" : "/..."}}) {
      for (std::size_t at = expected.find(mark); at != std::string::npos;
           at = expected.find(mark, at + value.size())) {
        expected.replace(at, mark.size(), value);
      }
    }
    // The sample tables are written first, so an edit only needs to rewrite or remove the table it
    // changes.
    fixture::write_tables(folder.path, tables);
    if (scenario.edit != nullptr) scenario.edit(tables, folder.path);
    // Runs the program in the folder with the scenario's arguments. The result holds the exit
    // status and both captured streams.
    const fixture::RunResult run = fixture::run_invoice_export(folder.path, scenario.arguments);
    EXPECT_EQ(run.status, scenario.status);
    // Only the stream the README names is searched. The message printed on the other stream would
    // not count.
    const std::string& stream = on_output ? run.out : run.err;
    // Only the first place where the expected text occurs is checked below.
    const std::size_t at = stream.find(expected);
    // The match must start a line. Because the expected text also carries its line end, it must
    // end one too, so the message has to fill a whole line.
    EXPECT_TRUE(at != std::string::npos && (at == 0 || stream[at - 1] == '\n')) << stream;
  }
}

}  // namespace
