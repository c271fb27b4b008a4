// Whole runs of the program: the golden invoice, every failure with its messages and
// exit status, and inputs the program must not harm.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/version.hpp"
#include "invoice_tables.hpp"
#include "run_program.hpp"

namespace {

using fixture::InvoiceTables;

constexpr const char* kMissingArgument =
    "Brak parametru - nazwa pliku wyj\x9e"
    "ciowego";

TEST(ExportRun, WritesTheGoldenInvoiceWhateverTheHeaderTrailer) {
  for (const std::size_t trailer :
       {fixture::kDbase3Trailer, fixture::kTwoByteTrailer, fixture::kFoxProTrailer}) {
    SCOPED_TRACE(trailer);
    InvoiceTables tables = fixture::sample_invoice();
    for (fixture::Table* table : {&tables.invoice, &tables.positions, &tables.goods}) {
      table->trailer_length = trailer;
    }
    const fixture::Export result = fixture::export_tables(tables);
    EXPECT_EQ(result.run.status, 0);
    EXPECT_EQ(result.run.out, "");
    EXPECT_EQ(result.run.err, "");
    EXPECT_EQ(result.invoice, fixture::golden_invoice());
  }
}

// The sample tables (dBASE III layout, code page 852) give the invoice shown beside them.
TEST(ExportRun, ExportsTheSampleInvoice) {
  fixture::TempFolder output;
  const std::string path = (output.path / "faktura.txt").string();
  const fixture::RunResult run = fixture::run_invoice_export(EXAMPLES_FOLDER, {path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(fixture::read_file(path),
            fixture::read_file(std::filesystem::path(EXAMPLES_FOLDER) / "faktura.txt"));
}

TEST(ExportRun, ExtraArgumentsChangeNothing) {
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  const fixture::RunResult run =
      fixture::run_invoice_export(folder.path, {"faktura.txt", "inny.txt", "-x"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, fixture::error_lines("Pominieto argumenty po nazwie pliku: inny.txt -x\n"));
  EXPECT_EQ(fixture::read_file(folder.path / "faktura.txt"), fixture::golden_invoice());
  EXPECT_FALSE(std::filesystem::exists(folder.path / "inny.txt"));
}

// The lines of text that ends every line with line_end, or nothing if some line ends
// otherwise.
std::vector<std::string> lines_ended_by(std::string_view text, std::string_view line_end) {
  std::vector<std::string> lines;
  for (std::size_t end; !text.empty(); text.remove_prefix(end + line_end.size())) {
    end = text.find(line_end);
    const std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos || line.find_first_of("\r\n") != std::string_view::npos) {
      return {};
    }
    lines.emplace_back(line);
  }
  return lines;
}

// --help and --version answer and touch no file, with lines ended as the system's own
// text is (LF, or CR LF on Windows); --version names the copyright of LICENSE and the
// licence. Any other first argument is a path.
TEST(ExportRun, HelpAndVersion) {
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  const std::vector<std::string> before = fixture::entry_names(folder.path);
  const std::string_view line_end = fixture::program_is_windows() ? "\r\n" : "\n";
  const fixture::RunResult help = fixture::run_invoice_export(folder.path, {"--help", "x.txt"});
  EXPECT_EQ(help.status, 0);
  const std::vector<std::string> usage = lines_ended_by(help.out, line_end);
  ASSERT_GT(usage.size(), 1u) << help.out;
  EXPECT_EQ(usage.front(), "Uzycie: invoice-export [OPCJE] PLIK");
  EXPECT_EQ(help.err, "");
  // Every option, each on a line of its own.
  for (const char* option :
       {"--tables=FOLDER", "--to-code=KOD", "--from-code=KOD", "--warnings", "--no-warnings",
        "--strict", "--no-clobber", "--help", "--version", "--  "}) {
    SCOPED_TRACE(option);
    EXPECT_TRUE(std::any_of(usage.begin(), usage.end(), [option](const std::string& line) {
      return line.starts_with(std::string("  ") + option);
    }));
  }

  const fixture::RunResult version = fixture::run_invoice_export(folder.path, {"--version"});
  EXPECT_EQ(version.status, 0);
  const std::vector<std::string> license_lines =
      lines_ended_by(fixture::read_file(LICENSE_PATH), "\n");
  ASSERT_GT(license_lines.size(), 2u);
  EXPECT_EQ(license_lines[0], "MIT License");
  EXPECT_EQ(
      lines_ended_by(version.out, line_end),
      (std::vector<std::string>{
          "invoice-export " + std::string(cli::kVersion), license_lines[2],
          "Licencja MIT: wolno uzywac, kopiowac, zmieniac i rozpowszechniac; bez gwarancji."}))
      << version.out;
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(fixture::entry_names(folder.path), before);

  // -h, and on Windows /help in any letter case, as people type it for help.
  std::vector<std::string> asking = {"-h"};
  if (fixture::program_is_windows()) asking.insert(asking.end(), {"/help", "/HELP", "/?"});
  for (const std::string& argument : asking) {
    SCOPED_TRACE(argument);
    const fixture::RunResult run = fixture::run_invoice_export(folder.path, {argument, "x.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, help.out);
    EXPECT_EQ(run.err, "");
  }
  EXPECT_EQ(fixture::entry_names(folder.path), before);

  // A file of such a name, written as a path.
  for (const char* path : {"./--help", "./-h"}) {
    SCOPED_TRACE(path);
    const fixture::RunResult run = fixture::run_invoice_export(folder.path, {path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(fixture::read_file(folder.path / path), fixture::golden_invoice());
  }
}

// Without an argument, standard output's line has no line end: on a terminal that
// shows both streams, the line of standard error starts a line of its own.
TEST(ExportRun, MissingArgumentOnATerminal) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "a terminal of Unix";
  fixture::TempFolder folder;
  const fixture::RunResult run = fixture::run_on_terminal(folder.path, {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, std::string(kMissingArgument) +
                         "\nBrak parametru: nazwa pliku wyjsciowego (invoice-export --help)\n");
}

TEST(ExportRun, CommandLineAndOutputFailures) {
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  std::filesystem::create_directory(folder.path / "sub");
  fixture::write_file(folder.path / "plik", "");
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
    std::string err;
  };
  const auto cannot_open = [](const std::string& path, const std::string& reason) {
    return Case{{path},
                "Niemozliwe otwarcie " + path + "\r\n",
                "Niemozliwe otwarcie " + path + ": " + reason + "\n"};
  };
  const Case kCases[] = {
      {{}, kMissingArgument, "Brak parametru: nazwa pliku wyjsciowego (invoice-export --help)\n"},
      // A missing folder is named: the shop looks for it, not for the file.
      cannot_open("brak/faktura.txt", "brak folderu brak"),
      cannot_open("plik/faktura.txt", "brak folderu plik"),
      cannot_open("brak/", "brak folderu brak"),
      cannot_open(".", "to jest folder"),
      cannot_open("sub", "to jest folder"),
      cannot_open("sub/", "to jest folder"),
      cannot_open("sub/..", "to jest folder"),
      cannot_open(std::string(300, 'x'), "File name too long"),
      {{"/dev/full"}, "", "Blad zapisu /dev/full: brak miejsca na dysku\n"},
  };
  const std::vector<std::string> before = fixture::entry_names(folder.path);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.out + c.err);
    // Windows words a name too long otherwise.
    if (fixture::program_is_windows() && c.err.ends_with("File name too long\n")) continue;
    const fixture::RunResult run = fixture::run_invoice_export(folder.path, c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, fixture::error_lines(c.err));
    EXPECT_EQ(fixture::entry_names(folder.path), before);
  }
}

// Memory that runs out at any point of a run (ulimit -d) ends it with one message and
// status 1, the earlier invoice in place and nothing left beside it. The limits tried,
// a page apart, run from the least under which the program starts at all (below it
// the loader runs out, not the program) to the least a whole run needs (the build
// without sanitizers, which need memory of their own).
TEST(ExportRun, OutOfMemoryLeavesTheOutputAsItWas) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "ulimit is Unix";
  if (fixture::under_valgrind()) GTEST_SKIP() << "runs the build without sanitizers itself";
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  const auto run_with = [&](std::size_t limit, const char* argument = "faktura.txt") {
    fixture::write_file(folder.path / "faktura.txt", "[Naglowek]\r\nNr=11/2026\r\n");
    return fixture::run_invoice_export(folder.path, {argument},
                                       {.data_limit = limit, .program = PLAIN_PROGRAM});
  };
  constexpr std::size_t kPage = 4 * 1024;
  constexpr std::size_t kMost = std::size_t{256} * 1024 * 1024;
  std::size_t starts = 32 * kPage;
  while (run_with(starts, "--version").status != 0) {
    starts += 8 * kPage;
    ASSERT_LT(starts, kMost) << "the program never started";
  }
  std::size_t enough = starts;
  while (run_with(enough).status != 0) {
    enough += 8 * kPage;
    ASSERT_LT(enough, kMost) << "the program never ran";
  }
  int ran_out = 0;
  for (std::size_t limit = starts; limit < enough; limit += kPage) {
    SCOPED_TRACE(limit);
    const fixture::RunResult run = run_with(limit);
    if (run.status == 0) continue;  // enough after all, as memory is counted in pages
    ++ran_out;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, fixture::error_lines("Brak pamieci na fakture faktura.txt\n"));
    EXPECT_EQ(fixture::read_file(folder.path / "faktura.txt"), "[Naglowek]\r\nNr=11/2026\r\n");
    EXPECT_EQ(
        fixture::entry_names(folder.path),
        (std::vector<std::string>{"dfaktura.dbf", "dpozycja.dbf", "dtowar.dbf", "faktura.txt"}));
  }
  EXPECT_GT(ran_out, 16);

  // A look at the tables (--info) has no invoice file: memory that runs out is said all
  // the same.
  std::size_t enough_to_look = starts;
  while (run_with(enough_to_look, "--info").status != 0) {
    enough_to_look += 8 * kPage;
    ASSERT_LT(enough_to_look, kMost) << "the look never ran";
  }
  ran_out = 0;
  for (std::size_t limit = starts; limit < enough_to_look; limit += kPage) {
    SCOPED_TRACE(limit);
    const fixture::RunResult run = run_with(limit, "--info");
    if (run.status == 0) continue;
    ++ran_out;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, fixture::error_lines("Brak pamieci\n"));
  }
  EXPECT_GT(ran_out, 0);
}

// A file standing where the invoice goes: it must survive every failed run untouched.
constexpr std::string_view kEarlierInvoice = "[Naglowek]\r\nNr=11/2026\r\n";

// Each failure of a table: what the console shows, and that the earlier invoice is
// still there, byte for byte, with nothing else left in the folder.
TEST(ExportRun, TableFailures) {
  using Folder = std::filesystem::path;
  const std::string golden = fixture::golden_invoice();
  const std::string two_positions = golden.substr(0, golden.find("[Poz3]"));
  struct Case {
    std::string what;
    void (*edit)(InvoiceTables&);                         // before the tables are written
    void (*damage)(const InvoiceTables&, const Folder&);  // to the written files
    std::string out;
    std::string err;                // the warnings, and why a run failed
    std::string invoice = {};       // for a run that succeeds
    const char* missing = nullptr;  // a table taken away
  };
  std::vector<Case> cases;
  for (const char* table : {"dfaktura.dbf", "dpozycja.dbf", "dtowar.dbf"}) {
    const std::string name = table;
    cases.push_back({"no " + name,
                     nullptr,
                     nullptr,
                     "Niemozliwe otwarcie " + name + "\r\n",
                     "Niemozliwe otwarcie " + name + ": brak pliku w folderze <folder>\n",
                     {},
                     table});
  }
  const Case kCases[] = {
      {"invoice table without records", [](InvoiceTables& t) { t.invoice.records.clear(); },
       nullptr, "", "Brak rekordu w dfaktura.dbf\n"},
      {"invoice table cut inside its first record", nullptr,
       [](const InvoiceTables& t, const Folder& f) {
         const std::string bytes = fixture::table_bytes(t.invoice);
         fixture::write_file(f / "dfaktura.dbf",
                             bytes.substr(0, fixture::header_length(t.invoice) + 5));
       },
       "", "Brak rekordu w dfaktura.dbf\n"},
      {"invoice table with record length 0", nullptr,
       [](const InvoiceTables& t, const Folder& f) {
         std::string bytes = fixture::table_bytes(t.invoice);
         fixture::put_u16le(bytes, 10, 0);
         fixture::write_file(f / "dfaktura.dbf", bytes);
       },
       "", "Uszkodzony naglowek dfaktura.dbf\n"},
      {"positions table with header length 32", nullptr,
       [](const InvoiceTables& t, const Folder& f) {
         std::string bytes = fixture::table_bytes(t.positions);
         fixture::put_u16le(bytes, 8, 32);
         fixture::write_file(f / "dpozycja.dbf", bytes);
       },
       "", "Uszkodzony naglowek dpozycja.dbf\n"},
      {"empty goods file", nullptr,
       [](const InvoiceTables&, const Folder& f) { fixture::write_file(f / "dtowar.dbf", ""); }, "",
       "Uszkodzony naglowek dtowar.dbf\n"},
      {"positions count 0", [](InvoiceTables& t) { t.positions.record_count = 0; }, nullptr, "",
       "Liczba rekordow w dtowar.dbf (3) inna niz w dpozycja.dbf (0)\nFaktura bez pozycji\n",
       fixture::header_section_of(golden)},
      // The count is unsigned: 2^31 is two billion positions, not a negative number.
      {"positions count with the top bit set",
       [](InvoiceTables& t) { t.positions.record_count = 0x80000000U; }, nullptr, "",
       "Liczba rekordow w dtowar.dbf (3) inna niz w dpozycja.dbf (2147483648)\n"
       "Niepelna tabela dpozycja.dbf\n"},
      {"positions count 2^32-1", [](InvoiceTables& t) { t.positions.record_count = 0xFFFFFFFFU; },
       nullptr, "",
       "Liczba rekordow w dtowar.dbf (3) inna niz w dpozycja.dbf (4294967295)\n"
       "Niepelna tabela dpozycja.dbf\n"},
      {"positions table ends before its count",
       [](InvoiceTables& t) { t.positions.record_count = 5; }, nullptr, "",
       "Liczba rekordow w dtowar.dbf (3) inna niz w dpozycja.dbf (5)\nNiepelna tabela "
       "dpozycja.dbf\n"},
      {"positions count below the records there",
       [](InvoiceTables& t) { t.positions.record_count = 2; }, nullptr, "",
       "Liczba rekordow w dtowar.dbf (3) inna niz w dpozycja.dbf (2)\n", two_positions},
      {"goods table ends before the positions",
       [](InvoiceTables& t) { t.goods.records.pop_back(); }, nullptr, "",
       "Liczba rekordow w dtowar.dbf (2) inna niz w dpozycja.dbf (3)\nNiepelna tabela "
       "dtowar.dbf\n"},
  };
  cases.insert(cases.end(), std::begin(kCases), std::end(kCases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InvoiceTables tables = fixture::sample_invoice();
    if (c.edit != nullptr) c.edit(tables);
    fixture::TempFolder folder;
    fixture::write_tables(folder.path, tables);
    fixture::write_file(folder.path / "faktura.txt", kEarlierInvoice);
    if (c.damage != nullptr) c.damage(tables, folder.path);
    if (c.missing != nullptr) std::filesystem::remove(folder.path / c.missing);
    const std::vector<std::string> before = fixture::entry_names(folder.path);
    const fixture::RunResult run = fixture::run_invoice_export(folder.path, {"faktura.txt"});
    const bool fails = c.invoice.empty();
    EXPECT_EQ(run.status, fails ? 1 : 0);
    EXPECT_EQ(run.out, c.out);
    std::string err = c.err;
    if (const std::size_t at = err.find("<folder>"); at != std::string::npos) {
      err.replace(at, 8, fixture::folder_name_of_program(folder.path));
    }
    EXPECT_EQ(run.err, fixture::error_lines(err));
    EXPECT_EQ(fixture::read_file(folder.path / "faktura.txt"),
              fails ? std::string(kEarlierInvoice) : c.invoice);
    EXPECT_EQ(fixture::entry_names(folder.path), before);
  }
}

// Why a table cannot be opened, for each reason this system can give.
TEST(ExportRun, ReasonsATableCannotBeOpened) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "FIFOs, sockets and file modes are Unix";
  using Folder = std::filesystem::path;
  struct Case {
    const char* reason;
    void (*make)(const Folder& folder);  // puts something in place of dtowar.dbf
    fixture::RunOptions options = {};
  };
  const Case kCases[] = {
      {"brak pliku w folderze <folder>",
       [](const Folder& f) { std::filesystem::remove(f / "dtowar.dbf"); }},
      {"to jest folder",
       [](const Folder& f) {
         std::filesystem::remove(f / "dtowar.dbf");
         std::filesystem::create_directory(f / "dtowar.dbf");
       }},
      // A FIFO would keep a reader waiting for a writer: it is refused at once.
      {"to nie jest zwykly plik",
       [](const Folder& f) {
         std::filesystem::remove(f / "dtowar.dbf");
         ASSERT_EQ(mkfifo((f / "dtowar.dbf").c_str(), 0644), 0);
       }},
      {"to nie jest zwykly plik",
       [](const Folder& f) {
         std::filesystem::remove(f / "dtowar.dbf");
         std::filesystem::create_symlink("/dev/zero", f / "dtowar.dbf");
       }},
      {"to nie jest zwykly plik",
       [](const Folder& f) {
         std::filesystem::remove(f / "dtowar.dbf");
         const int unix_socket = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = (f / "dtowar.dbf").string();
         ASSERT_LT(path.size(), sizeof address.sun_path);
         std::copy(path.begin(), path.end(), address.sun_path);
         ASSERT_EQ(bind(unix_socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         close(unix_socket);
       }},
      {"brak uprawnien",
       [](const Folder& f) { std::filesystem::permissions(f / "dtowar.dbf", {}); },
       {.unprivileged = true}},
      {"Too many levels of symbolic links",
       [](const Folder& f) {
         std::filesystem::remove(f / "dtowar.dbf");
         std::filesystem::create_symlink("dtowar.dbf", f / "dtowar.dbf");
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reason);
    fixture::TempFolder folder;
    std::filesystem::permissions(folder.path, std::filesystem::perms::all);
    fixture::write_tables(folder.path, fixture::sample_invoice());
    c.make(folder.path);
    const fixture::RunResult run =
        fixture::run_invoice_export(folder.path, {"faktura.txt"}, c.options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Niemozliwe otwarcie dtowar.dbf\r\n");
    std::string reason = c.reason;
    if (const std::size_t at = reason.find("<folder>"); at != std::string::npos) {
      reason.replace(at, 8, folder.path.string());
    }
    EXPECT_EQ(run.err, fixture::error_lines("Niemozliwe otwarcie dtowar.dbf: " + reason + "\n"));
    EXPECT_FALSE(std::filesystem::exists(folder.path / "faktura.txt"));
  }
}

// Tables as DOS and Windows programs leave them: found in any letter case, unless two
// files would both fit.
TEST(ExportRun, TableNamesInAnyLetterCase) {
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  for (const char* name : {"dfaktura.dbf", "dpozycja.dbf", "dtowar.dbf"}) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::filesystem::rename(folder.path / name, folder.path / upper);
  }
  const fixture::RunResult run = fixture::run_invoice_export(folder.path, {"faktura.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(fixture::read_file(folder.path / "faktura.txt"), fixture::golden_invoice());
  // Windows keeps one file for every letter case of a name.
  if (fixture::program_is_windows()) return;

  // The exact name wins over other spellings; two other spellings are ambiguous.
  fixture::write_file(folder.path / "dtowar.dbf", "");
  EXPECT_EQ(fixture::run_invoice_export(folder.path, {"faktura.txt"}).err,
            fixture::error_lines("Uszkodzony naglowek dtowar.dbf\n"));
  std::filesystem::rename(folder.path / "dtowar.dbf", folder.path / "Dtowar.dbf");
  std::filesystem::remove(folder.path / "faktura.txt");
  const fixture::RunResult ambiguous = fixture::run_invoice_export(folder.path, {"faktura.txt"});
  EXPECT_EQ(ambiguous.status, 1);
  EXPECT_EQ(ambiguous.out, "Niemozliwe otwarcie dtowar.dbf\r\n");
  EXPECT_EQ(
      ambiguous.err,
      fixture::error_lines(
          "Niemozliwe otwarcie dtowar.dbf: niejednoznaczna nazwa (DTOWAR.DBF, Dtowar.dbf)\n"));
  EXPECT_FALSE(std::filesystem::exists(folder.path / "faktura.txt"));
}

// Naming a table as the output would replace it, or read the invoice as a table.
TEST(ExportRun, RefusesToOverwriteAnInputTable) {
  using Folder = std::filesystem::path;
  struct Case {
    const char* output;
    void (*prepare)(const Folder& folder);
    const char* table;
    bool unix_only = false;  // a link Windows programs do not make
  };
  const Case kCases[] = {
      {"dfaktura.dbf", nullptr, "dfaktura.dbf"},
      {"./dpozycja.dbf", nullptr, "dpozycja.dbf"},
      {"DTOWAR.DBF", nullptr, "dtowar.dbf"},
      {"link.txt",
       [](const Folder& f) { std::filesystem::create_symlink("dtowar.dbf", f / "link.txt"); },
       "dtowar.dbf"},
      {"hard.txt",
       [](const Folder& f) {
         std::filesystem::create_hard_link(f / "dpozycja.dbf", f / "hard.txt");
       },
       "dpozycja.dbf"},
      {"sub/../dtowar.dbf", [](const Folder& f) { std::filesystem::create_directory(f / "sub"); },
       "dtowar.dbf"},
      {"sub/dtowar.dbf",
       [](const Folder& f) { std::filesystem::create_directory_symlink(".", f / "sub"); },
       "dtowar.dbf"},
      // A table opened by another letter case is the file the refusal covers.
      {"Dpozycja.dbf",
       [](const Folder& f) { std::filesystem::rename(f / "dpozycja.dbf", f / "DPOZYCJA.DBF"); },
       "dpozycja.dbf"},
      // A table that is not there yet is refused too: the run would read its own output.
      {"dtowar.dbf", [](const Folder& f) { std::filesystem::remove(f / "dtowar.dbf"); },
       "dtowar.dbf"},
      {"link.txt",
       [](const Folder& f) {
         std::filesystem::remove(f / "dtowar.dbf");
         std::filesystem::create_symlink("dtowar.dbf", f / "link.txt");
       },
       "dtowar.dbf", true},
  };
  // Every file of the folder with its bytes.
  const auto snapshot = [](const Folder& folder) {
    std::map<std::string, std::string> files;
    for (const std::string& name : fixture::entry_names(folder)) {
      if (!std::filesystem::is_directory(folder / name)) {
        files[name] = fixture::read_file(folder / name);
      }
    }
    return files;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.output);
    if (c.unix_only && fixture::program_is_windows()) continue;
    fixture::TempFolder folder;
    fixture::write_tables(folder.path, fixture::sample_invoice());
    if (c.prepare != nullptr) c.prepare(folder.path);
    const std::map<std::string, std::string> before = snapshot(folder.path);
    const fixture::RunResult run = fixture::run_invoice_export(folder.path, {c.output});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, fixture::error_lines(std::string("Plik wyjsciowy ") + c.output +
                                            " to tabela " + c.table + "\n"));
    EXPECT_EQ(snapshot(folder.path), before);
  }
}

}  // namespace
