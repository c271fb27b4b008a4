// The Windows program as Windows users run it: console bytes without translation,
// /? and NUL, output names beyond the ANSI code page, every spelling of a table,
// tables or invoices that another program holds open, the example batch file and
// the version resource.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/version.hpp"
#include "platform/text_windows.hpp"
#include "table_builder.hpp"
#include "temp_folder.hpp"

namespace {

using std::filesystem::path;

struct ProgramRun {
  DWORD status = 0;
  std::string out;
  std::string err;
};

// The program under test: INVOICE_EXPORT_PROGRAM in the environment, else this build's.
std::wstring program() {
  if (const wchar_t* chosen = _wgetenv(L"INVOICE_EXPORT_PROGRAM")) return chosen;
  return path(INVOICE_EXPORT_PROGRAM).make_preferred().wstring();
}

const std::vector<std::string> kTables = {"dfaktura.dbf", "dpozycja.dbf", "dtowar.dbf"};
const std::vector<std::string> kTablesAndInvoice = {"dfaktura.dbf", "dpozycja.dbf", "dtowar.dbf",
                                                    "faktura.txt"};

// Closes a handle when it goes.
struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Handle open_capture(const path& file) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("capture file");
  return Handle(handle);
}

// Runs a command line in folder, standard output and error captured as bytes in files,
// standard input read from the bytes input.
ProgramRun run_command(const path& folder, const wchar_t* executable, std::wstring command,
                       const std::string& input = {}) {
  fixture::TempFolder capture;
  ProgramRun run;
  fixture::write_file(capture.path / "in", input);
  {
    const Handle out = open_capture(capture.path / "out");
    const Handle err = open_capture(capture.path / "err");
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const Handle in(CreateFileW((capture.path / "in").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                &inherited, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(executable, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.c_str(), &startup, &process)) {
      throw std::runtime_error("CreateProcessW failed");
    }
    const Handle process_handle(process.hProcess);
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.status);
  }
  run.out = fixture::read_file(capture.path / "out");
  run.err = fixture::read_file(capture.path / "err");
  return run;
}

// Runs the program in folder with the command line tail given as typed (quoted as
// cmd.exe would pass it).
ProgramRun run_in(const path& folder, const std::wstring& arguments) {
  const std::wstring executable = program();
  return run_command(folder, executable.c_str(), L"\"" + executable + L"\" " + arguments);
}

// A folder holding the sample tables.
struct SampleFolder {
  SampleFolder() {
    for (const char* table : {"dfaktura.dbf", "dpozycja.dbf", "dtowar.dbf"}) {
      std::filesystem::copy_file(path(EXAMPLES_FOLDER) / table, folder.path / table);
    }
  }
  std::string sample_invoice() const {
    return fixture::read_file(path(EXAMPLES_FOLDER) / "faktura.txt");
  }
  fixture::TempFolder folder;
};

// Holds a file open as another program would, sharing only what share allows.
Handle hold_open(const path& file, DWORD share) {
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("hold_open");
  return Handle(handle);
}

// The console gets the bytes the Linux program writes: CR LF once, the Mazovia byte
// 0x9E as it is; /? answers as --help does and touches nothing.
TEST(WindowsProgram, ConsoleBytesAndOptions) {
  SampleFolder sample;
  const ProgramRun missing = run_in(sample.folder.path, L"");
  EXPECT_EQ(missing.status, 1u);
  EXPECT_EQ(missing.out,
            "Brak parametru - nazwa pliku wyj\x9e"
            "ciowego");
  EXPECT_EQ(missing.err, "Brak parametru: nazwa pliku wyjsciowego (invoice-export --help)\r\n");

  const ProgramRun help = run_in(sample.folder.path, L"--help");
  const ProgramRun slash = run_in(sample.folder.path, L"/?");
  EXPECT_EQ(help.status, 0u);
  EXPECT_EQ(slash.status, 0u);
  EXPECT_EQ(slash.out, help.out);
  EXPECT_NE(help.out.find("Uzycie: invoice-export [OPCJE] PLIK\r\n"), std::string::npos);
  EXPECT_EQ(help.out.find("\r\r"), std::string::npos);
  const ProgramRun version = run_in(sample.folder.path, L"--version");
  EXPECT_EQ(version.status, 0u);
  EXPECT_EQ(version.out.rfind("invoice-export ", 0), 0u);
  EXPECT_EQ(fixture::entry_names(sample.folder.path), kTables);
}

// Names beyond the ANSI code page reach the file system as typed, and messages name
// them in UTF-8 as the Linux program does; NUL takes the invoice in place.
TEST(WindowsProgram, OutputNamesAsTyped) {
  SampleFolder sample;
  const std::wstring name = L"faktura-\u017Ar\u00F3d\u0142o-\u03B1.txt";
  const ProgramRun unicode = run_in(sample.folder.path, L"\"" + name + L"\"");
  EXPECT_EQ(unicode.status, 0u);
  EXPECT_EQ(unicode.err, "");
  EXPECT_EQ(fixture::read_file(sample.folder.path / name), sample.sample_invoice());

  std::filesystem::create_directory(sample.folder.path / L"podfolder");
  const std::wstring nested = L"podfolder\\..\\podfolder\\" + name;
  EXPECT_EQ(run_in(sample.folder.path, L"\"" + nested + L"\"").status, 0u);
  EXPECT_EQ(fixture::read_file(sample.folder.path / L"podfolder" / name), sample.sample_invoice());

  const std::wstring absent = L"brak-\u0105\\" + name;
  const ProgramRun missing_folder = run_in(sample.folder.path, L"\"" + absent + L"\"");
  EXPECT_EQ(missing_folder.status, 1u);
  EXPECT_EQ(missing_folder.out, "Niemozliwe otwarcie " + platform::to_utf8(absent) + "\r\n");
  EXPECT_EQ(missing_folder.err, "Niemozliwe otwarcie " + platform::to_utf8(absent) +
                                    ": brak folderu " + platform::to_utf8(L"brak-\u0105") + "\r\n");

  const ProgramRun null_device = run_in(sample.folder.path, L"NUL");
  EXPECT_EQ(null_device.status, 0u);
  EXPECT_EQ(null_device.err, "");
  EXPECT_EQ(fixture::entry_names(sample.folder.path),
            (std::vector<std::string>{"dfaktura.dbf", "dpozycja.dbf", "dtowar.dbf",
                                      platform::to_utf8(name), "podfolder"}));
}

// Every spelling that Windows resolves to a table is refused and leaves it as it was.
TEST(WindowsProgram, EverySpellingOfATableIsRefused) {
  SampleFolder sample;
  std::filesystem::create_directory(sample.folder.path / "sub");
  const std::wstring absolute = (sample.folder.path / "dtowar.dbf").wstring();
  const std::string goods = fixture::read_file(sample.folder.path / "dtowar.dbf");
  for (const std::wstring& spelling :
       {std::wstring(L"DTOWAR.DBF"), std::wstring(L".\\dtowar.dbf"),
        std::wstring(L"sub\\..\\dtowar.dbf"), std::wstring(L"./DTowar.dbf"), absolute,
        std::wstring(L"dtowar.dbf.")}) {
    SCOPED_TRACE(platform::to_utf8(spelling));
    const ProgramRun run = run_in(sample.folder.path, L"\"" + spelling + L"\"");
    EXPECT_EQ(run.status, 1u);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "Plik wyjsciowy " + platform::to_utf8(spelling) + " to tabela dtowar.dbf\r\n");
    EXPECT_EQ(fixture::read_file(sample.folder.path / "dtowar.dbf"), goods);
  }
}

// A table that the sales program holds without sharing cannot be read: the run tries
// again for two seconds, and says that it waited. One let go meanwhile is read. An
// invoice file that the importing program holds open keeps the earlier invoice whole
// and leaves nothing behind.
TEST(WindowsProgram, FilesHeldByAnotherProgram) {
  SampleFolder sample;
  {
    const Handle locked = hold_open(sample.folder.path / "dtowar.dbf", 0);
    const ProgramRun run = run_in(sample.folder.path, L"faktura.txt");
    EXPECT_EQ(run.status, 1u);
    EXPECT_EQ(run.out, "Niemozliwe otwarcie dtowar.dbf\r\n");
    EXPECT_EQ(run.err,
              "Niemozliwe otwarcie dtowar.dbf: plik uzywany przez inny program (czekano 2 s)\r\n");
    EXPECT_FALSE(std::filesystem::exists(sample.folder.path / "faktura.txt"));
  }
  {
    Handle locked = hold_open(sample.folder.path / "dpozycja.dbf", 0);
    std::thread sales_program([&locked] {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      locked.reset();
    });
    const ProgramRun run = run_in(sample.folder.path, L"faktura.txt");
    sales_program.join();
    EXPECT_EQ(run.status, 0u) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(fixture::read_file(sample.folder.path / "faktura.txt"), sample.sample_invoice());
    std::filesystem::remove(sample.folder.path / "faktura.txt");
  }

  fixture::write_file(sample.folder.path / "faktura.txt", "earlier invoice\r\n");
  {
    const Handle reading = hold_open(sample.folder.path / "faktura.txt", FILE_SHARE_READ);
    const ProgramRun run = run_in(sample.folder.path, L"faktura.txt");
    EXPECT_EQ(run.status, 1u);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "Blad zapisu faktura.txt: plik uzywany przez inny program (czekano 2 s); poprzednia "
              "faktura bez zmian\r\n");
  }
  EXPECT_EQ(fixture::read_file(sample.folder.path / "faktura.txt"), "earlier invoice\r\n");
  EXPECT_EQ(fixture::entry_names(sample.folder.path), kTablesAndInvoice);

  // Once the file is free, the invoice replaces it whole.
  EXPECT_EQ(run_in(sample.folder.path, L"faktura.txt").status, 0u);
  EXPECT_EQ(fixture::read_file(sample.folder.path / "faktura.txt"), sample.sample_invoice());
}

// An invoice file marked read-only is refused, as opening it for writing would be, and
// keeps its bytes and its mark.
TEST(WindowsProgram, ReadOnlyInvoiceIsRefused) {
  SampleFolder sample;
  const path invoice = sample.folder.path / "faktura.txt";
  fixture::write_file(invoice, "earlier invoice\r\n");
  ASSERT_TRUE(SetFileAttributesW(invoice.c_str(), FILE_ATTRIBUTE_READONLY));
  const ProgramRun run = run_in(sample.folder.path, L"faktura.txt");
  EXPECT_EQ(run.status, 1u);
  EXPECT_EQ(run.out, "Niemozliwe otwarcie faktura.txt\r\n");
  EXPECT_EQ(run.err, "Niemozliwe otwarcie faktura.txt: brak uprawnien\r\n");
  EXPECT_EQ(fixture::read_file(invoice), "earlier invoice\r\n");
  EXPECT_NE(GetFileAttributesW(invoice.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(fixture::entry_names(sample.folder.path), kTablesAndInvoice);
  SetFileAttributesW(invoice.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that the folder can go
}

// What stands beside the batch file: the program, or a stand-in that writes back the
// arguments it was given.
enum class Beside : std::uint8_t { program, argument_echo };

// The example batch file unpacked beside the program, under a folder with brackets in
// its name.
struct InstalledBatchFile {
  explicit InstalledBatchFile(Beside beside = Beside::program) {
    std::filesystem::create_directories(installed);
    if (beside == Beside::program) {
      // On 32-bit Windows the batch file runs the 32-bit program, which its name says.
      std::filesystem::copy_file(path(program()), installed / path(program()).filename());
    } else {
      for (const char* name : {"invoice-export.exe", "invoice-export-x86.exe"}) {
        std::filesystem::copy_file(path(ARGUMENT_ECHO), installed / name);
      }
    }
    std::filesystem::copy_file(path(EXAMPLES_FOLDER) / "export-invoice.bat", batch_file);
  }
  fixture::TempFolder root;
  path installed = root.path / L"Program Files (x86)" / L"invoice-export";
  path batch_file = installed / L"export-invoice.bat";
};

// A path as cmd gives it (%~f1): backslashes, in UTF-8.
std::string windows_name(path name) { return platform::to_utf8(name.make_preferred().wstring()); }

// The lines of a log, without their CR LF.
std::vector<std::string> log_lines(const path& log) {
  std::vector<std::string> lines;
  const std::string text = fixture::read_file(log);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

// The example batch file called from another batch file as the README shows: names
// with spaces, brackets, & and letters beyond ASCII in both arguments, the export's
// exit status back in the caller, and in the log beside the invoice, when asked, one
// line per run followed by the program's own lines of that run.
TEST(WindowsProgram, ExampleBatchFile) {
  const InstalledBatchFile batch;
  const path& root = batch.root.path;
  const path& installed = batch.installed;
  // The caller, as a user writes it: call, then a look at the exit status.
  const path caller = root / "caller.bat";
  fixture::write_file(caller,
                      "@echo off\r\n"
                      "call \"%~1\" %2 %3 eksport.log\r\n"
                      "if %ERRORLEVEL% neq 0 echo Eksport nie powiodl sie\r\n"
                      "echo kod %ERRORLEVEL%\r\n");
  const auto call = [&](const path& tables, const path& invoice) {
    // cmd /c takes the whole line between an outer pair of quotes.
    const std::wstring command = L"cmd.exe /c \"\"" + caller.wstring() + L"\" \"" +
                                 (installed / "export-invoice.bat").wstring() + L"\" \"" +
                                 tables.wstring() + L"\" \"" + invoice.wstring() + L"\"\"";
    return run_command(root, nullptr, command);
  };

  struct Case {
    std::wstring tables;   // folder under root
    std::wstring invoice;  // file under root
  };
  const Case kCases[] = {
      {L"Sprzedaz (x86)\\Eksport", L"Import & eksport\\faktura.txt"},
      {L"\u017Ar\u00F3d\u0142o & sp. (1)", L"Program Files (x86)\\wymiana\\faktura-\u0142.txt"},
      {L"a&b", L"a&b\\faktura (1).txt"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(platform::to_utf8(c.tables + L" -> " + c.invoice));
    const path tables = root / c.tables;
    const path invoice = root / c.invoice;
    const path log = invoice.parent_path() / "eksport.log";
    std::filesystem::create_directories(tables);
    std::filesystem::create_directories(invoice.parent_path());
    for (const char* table : {"dfaktura.dbf", "dpozycja.dbf", "dtowar.dbf"}) {
      std::filesystem::copy_file(path(EXAMPLES_FOLDER) / table, tables / table,
                                 std::filesystem::copy_options::overwrite_existing);
    }

    const ProgramRun exported = call(tables, invoice);
    EXPECT_EQ(exported.status, 0u);
    EXPECT_NE(exported.out.find("kod 0\r\n"), std::string::npos) << exported.out;
    EXPECT_EQ(exported.out.find("Eksport nie powiodl sie"), std::string::npos) << exported.out;
    EXPECT_EQ(fixture::read_file(invoice),
              fixture::read_file(path(EXAMPLES_FOLDER) / "faktura.txt"));

    std::filesystem::remove(invoice);
    std::filesystem::remove(tables / "dfaktura.dbf");
    const ProgramRun failed = call(tables, invoice);
    EXPECT_EQ(failed.status, 1u);  // the caller ends with the status it last saw
    EXPECT_NE(failed.out.find("Niemozliwe otwarcie dfaktura.dbf\r\n"), std::string::npos);
    EXPECT_NE(failed.out.find("Eksport nie powiodl sie\r\nkod 1\r\n"), std::string::npos)
        << failed.out;
    // The program's reason, and the batch file's line without a space at its end.
    const std::string reason =
        "Niemozliwe otwarcie dfaktura.dbf: brak pliku w folderze " + windows_name(tables) + "\r\n";
    EXPECT_NE(failed.err.find(reason), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("Faktura nie zostala wyeksportowana do "), std::string::npos);
    EXPECT_EQ(failed.err.find(" \r\n"), std::string::npos) << failed.err;
    EXPECT_FALSE(std::filesystem::exists(invoice));

    const std::vector<std::string> logged = log_lines(log);
    ASSERT_EQ(logged.size(), 3u) << fixture::read_file(log);
    EXPECT_NE(logged[0].find(" kod 0 "), std::string::npos) << logged[0];
    EXPECT_NE(logged[1].find(" kod 1 "), std::string::npos) << logged[1];
    EXPECT_EQ(logged[2] + "\r\n", reason);
  }
}

// A scheduled task that runs the batch file for a folder that is not there: the run
// fails, whatever tables lie in the folder it was started in, and the log says why,
// with the warnings of a run that works.
TEST(WindowsProgram, BatchFileLogForAScheduledTask) {
  const InstalledBatchFile batch;
  const path& root = batch.root.path;
  for (const char* table : {"dfaktura.dbf", "dpozycja.dbf", "dtowar.dbf"}) {
    std::filesystem::copy_file(path(EXAMPLES_FOLDER) / table, root / table);
  }
  std::filesystem::create_directory(root / "Import");
  const path invoice = root / "Import" / "faktura.txt";
  const path log = root / "Import" / "eksport.log";
  const auto task = [&](const path& tables) {
    return run_command(root, nullptr,
                       L"cmd.exe /c \"\"" + batch.batch_file.wstring() + L"\" \"" +
                           tables.wstring() + L"\" \"" + invoice.wstring() + L"\" eksport.log\"");
  };

  const ProgramRun missing = task(root / "nie ma");
  EXPECT_EQ(missing.status, 1u);
  EXPECT_FALSE(std::filesystem::exists(invoice));
  std::vector<std::string> logged = log_lines(log);
  ASSERT_EQ(logged.size(), 2u) << fixture::read_file(log);
  EXPECT_NE(logged[0].find(" kod 1 "), std::string::npos) << logged[0];
  EXPECT_EQ(logged[1], "Niemozliwe otwarcie " + windows_name(root / "nie ma") + ": brak folderu");

  // Tables with a record marked deleted: exported, and the warning in the log.
  std::filesystem::create_directory(root / "Eksport");
  for (const char* table : {"dfaktura.dbf", "dpozycja.dbf", "dtowar.dbf"}) {
    std::filesystem::copy_file(path(EXAMPLES_FOLDER) / table, root / "Eksport" / table);
  }
  const path goods = root / "Eksport" / "dtowar.dbf";
  std::string bytes = fixture::read_file(goods);
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes.at(at)); };
  bytes.at(byte(8) | byte(9) << 8U) = '*';  // the first record's deletion flag
  fixture::write_file(goods, bytes);
  const ProgramRun warned = task(root / "Eksport");
  EXPECT_EQ(warned.status, 0u);
  EXPECT_EQ(fixture::read_file(invoice), fixture::read_file(path(EXAMPLES_FOLDER) / "faktura.txt"));
  EXPECT_NE(warned.err.find("Usuniety rekord z dtowar.dbf wyeksportowany w pozycji 1\r\n"),
            std::string::npos)
      << warned.err;
  logged = log_lines(log);
  ASSERT_EQ(logged.size(), 4u) << fixture::read_file(log);
  EXPECT_NE(logged[2].find(" kod 0 "), std::string::npos) << logged[2];
  EXPECT_EQ(logged[3], "Usuniety rekord z dtowar.dbf wyeksportowany w pozycji 1");
}

// The shop's settings file, in a ProgramData folder of the test's own: the batch file
// finds it through %ProgramData%, as it finds C:\ProgramData\invoice-export on Windows.
struct ShopSettings {
  explicit ShopSettings(const path& program_data)
      : file(program_data / "invoice-export" / "ustawienia.txt") {
    if (const wchar_t* earlier = _wgetenv(L"ProgramData")) saved = earlier;
    _wputenv_s(L"ProgramData", program_data.wstring().c_str());
  }
  ~ShopSettings() { _wputenv_s(L"ProgramData", saved.c_str()); }
  ShopSettings(const ShopSettings&) = delete;
  ShopSettings& operator=(const ShopSettings&) = delete;
  // Writes the file as Notepad saves it (UTF-8, CR LF), or removes it for no text.
  void write(const std::string& text) const {
    std::filesystem::remove(file);
    if (text.empty()) return;
    std::filesystem::create_directories(file.parent_path());
    fixture::write_file(file, text);
  }
  path file;
  std::wstring saved;
};

// text with every {root} replaced by root as cmd spells it.
std::string with_root(std::string text, const path& root) {
  const std::string name = windows_name(root);
  for (std::size_t at = 0; (at = text.find("{root}", at)) != std::string::npos; at += name.size()) {
    text.replace(at, 6, name);
  }
  return text;
}

// Runs the batch file in its root folder with arguments as typed after its name.
ProgramRun run_batch(const InstalledBatchFile& batch, const std::string& arguments) {
  return run_command(batch.root.path, nullptr,
                     L"cmd.exe /c \"\"" + batch.batch_file.wstring() + L"\" " +
                         platform::to_wide(with_root(arguments, batch.root.path)) + L"\"");
}

// The batch file hands its command line to the program as it was typed, whatever cmd
// would make of it: an option's = kept, names with spaces, brackets, & and letters
// beyond ASCII, an empty path; first its own name and the shop's settings file, which
// the program reads itself.
TEST(WindowsProgram, BatchFileHandsItsCommandLineOn) {
  const InstalledBatchFile batch(Beside::argument_echo);
  const path& root = batch.root.path;
  const ShopSettings settings(root / "ProgramData");
  const std::string own =
      "--launcher=export-invoice.bat|--settings={root}\\ProgramData\\invoice-export\\"
      "ustawienia.txt|";
  struct Case {
    std::string arguments;     // as typed after the batch file's name
    std::string program_gets;  // the program's arguments after its own two, |-separated
  };
  const Case kCases[] = {
      {"--to-code=cp1250 Eksport faktura.txt", "--to-code=cp1250|Eksport|faktura.txt"},
      {"--from-code cp852 \"Sprzedaz (x86) & sp\" \"faktura \xC5\x82.txt\" eksport.log",
       "--from-code|cp852|Sprzedaz (x86) & sp|faktura \xC5\x82.txt|eksport.log"},
      {"\"\" \"\" --no-wait", "||--no-wait"},
      {"/?", "/?"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = run_batch(batch, c.arguments);
    std::string lines;
    const std::string all = own + c.program_gets;
    for (std::size_t at = 0; at <= all.size();) {
      const std::size_t end = std::min(all.find('|', at), all.size());
      lines += all.substr(at, end - at) + "\r\n";
      at = end + 1;
    }
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.out, with_root(lines, root));
    EXPECT_EQ(run.err, "");
  }
}

// Started with no arguments in a window of its own, as a double-click or a sales
// program's "run after export" starts a batch file, the batch file never hangs: a
// program's call ends at once, and a window Explorer opened for a person stays at most
// a bounded time for its last lines to be read (at once under Wine, whose window takes
// no key). A scheduled task's --no-wait ends it at once too. Each exports the invoice
// the settings file names.
TEST(WindowsProgram, BatchFileNeverHangs) {
  const InstalledBatchFile batch;
  const path& root = batch.root.path;
  std::filesystem::create_directories(root / "Eksport");
  std::filesystem::create_directories(root / "Import");
  for (const char* table : {"dfaktura.dbf", "dpozycja.dbf", "dtowar.dbf"}) {
    std::filesystem::copy_file(path(EXAMPLES_FOLDER) / table, root / "Eksport" / table);
  }
  const ShopSettings settings(root / "ProgramData");
  settings.write(
      with_root("TABELE={root}\\Eksport\r\nFAKTURA={root}\\Import\\faktura.txt\r\n", root));
  const path invoice = root / "Import" / "faktura.txt";
  for (const wchar_t* starter : {L"explorer.exe", L"sprzedaz.exe"}) {
    std::filesystem::copy_file(path(WINDOW_STARTER), root / starter);
  }
  struct Case {
    const char* what;
    const wchar_t* starter;
    std::wstring arguments;
    std::chrono::seconds within;
  };
  const Case kCases[] = {
      {"a double-click", L"explorer.exe", L"", std::chrono::seconds(60)},
      {"a sales program", L"sprzedaz.exe", L"", std::chrono::seconds(20)},
      {"a scheduled task", L"sprzedaz.exe", L" --no-wait", std::chrono::seconds(20)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(invoice);
    const std::wstring starter = (root / c.starter).wstring();
    // As Explorer runs a batch file: cmd /c, the batch file's name in quotes, its
    // arguments, and a space, all in one pair of quotes.
    const std::wstring command = L"\"" + starter + L"\" C:\\windows\\system32\\cmd.exe /c \"\"" +
                                 batch.batch_file.wstring() + L"\"" + c.arguments + L" \"";
    const auto started = std::chrono::steady_clock::now();
    const ProgramRun run = run_command(root, starter.c_str(), command);
    EXPECT_LT(std::chrono::steady_clock::now() - started, c.within);
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(fixture::read_file(invoice),
              fixture::read_file(path(EXAMPLES_FOLDER) / "faktura.txt"));
  }
}

// The log a person reads in the morning: each run's line starts with OK or BLAD, then
// date, time, code, folder, file and options, and below it the program's own lines,
// the batch file's refusal among them. Named with a full path, it is written there,
// away from the folder the importing program reads. A settings file that Notepad saved
// as "Unicode" (UTF-16), naming a folder with Polish letters, then serves a scheduled
// task.
TEST(WindowsProgram, BatchFileLogAndShopSettings) {
  const InstalledBatchFile batch;
  const path& root = batch.root.path;
  const path tables = root / L"Sprzeda\u017C (1)" / "Eksport";
  const path invoice = root / "Import" / "faktura.txt";
  const path log = root / "Logi & dzienniki" / "eksport.log";
  for (const path& folder : {tables, invoice.parent_path(), log.parent_path()}) {
    std::filesystem::create_directories(folder);
  }
  for (const char* table : {"dfaktura.dbf", "dpozycja.dbf", "dtowar.dbf"}) {
    std::filesystem::copy_file(path(EXAMPLES_FOLDER) / table, tables / table);
  }
  // The invoice in code page 1250, as the program writes it.
  ASSERT_EQ(
      run_in(tables, L"--to-code=cp1250 \"" + (root / "faktura-1250.txt").wstring() + L"\"").status,
      0u);
  const std::string in_1250 = fixture::read_file(root / "faktura-1250.txt");

  const std::string tables_name = platform::to_utf8(L"Sprzeda\u017C (1)\\Eksport");
  const std::string paths =
      "\"" + tables_name + "\" Import\\faktura.txt \"{root}\\Logi & dzienniki\\eksport.log\"";
  const std::string named = "\"{root}\\" + tables_name + "\" \"{root}\\Import\\faktura.txt\"";
  const ProgramRun exported = run_batch(batch, "--to-code=cp1250 --no-clobber " + paths);
  EXPECT_EQ(exported.status, 0u) << exported.err;
  EXPECT_EQ(fixture::read_file(invoice), in_1250);
  EXPECT_EQ(fixture::entry_names(invoice.parent_path()), std::vector<std::string>{"faktura.txt"});
  // The invoice not yet imported stays, and the log says why.
  const ProgramRun again = run_batch(batch, "--to-code=cp1250 --no-clobber " + paths);
  EXPECT_EQ(again.status, 1u);
  const ProgramRun refused = run_batch(batch, paths + " nadmiar");
  EXPECT_EQ(refused.status, 1u);
  EXPECT_EQ(refused.out, "");

  std::vector<std::string> logged = log_lines(log);
  ASSERT_EQ(logged.size(), 6u) << fixture::read_file(log);
  const auto line_of_run = [&](std::size_t index, const char* word, const std::string& end) {
    SCOPED_TRACE(logged[index]);
    EXPECT_EQ(logged[index].rfind(word, 0), 0u);
    const std::string tail = with_root(end, root);
    EXPECT_TRUE(logged[index].ends_with(tail)) << tail;
  };
  line_of_run(0, "OK ", " kod 0 " + named + " --to-code=cp1250 --no-clobber");
  line_of_run(1, "BLAD ", " kod 1 " + named + " --to-code=cp1250 --no-clobber");
  EXPECT_EQ(logged[2], "Niemozliwe otwarcie Import\\faktura.txt: plik juz istnieje");
  line_of_run(3, "BLAD ", " kod 1 " + named);
  EXPECT_EQ(logged[4],
            "Uzycie: export-invoice.bat [OPCJE] [FOLDER-TABEL [PLIK-FAKTURY [DZIENNIK]]]");
  EXPECT_EQ(logged[5],
            "Za duzo argumentow (nadmiar): najwyzej trzy sciezki; nazwe ze spacja ujmij w "
            "cudzyslow");

  // One settings file, saved as "Unicode", for the scheduled task.
  const ShopSettings settings(root / "ProgramData");
  const std::wstring text =
      L"\uFEFF# Ustawienia eksportu faktury (sklep \u017C\u00F3\u0142ty)\r\n"
      L"TABELE=" +
      tables.wstring() +
      L"\r\n"
      L"FAKTURA=" +
      invoice.wstring() +
      L"\r\n"
      L"DZIENNIK=" +
      log.wstring() +
      L"\r\n"
      L"OPCJE=--to-code=cp1250\r\n";
  settings.write(
      std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)));
  std::filesystem::remove(invoice);
  const ProgramRun task = run_batch(batch, "--no-wait");
  EXPECT_EQ(task.status, 0u) << task.err;
  EXPECT_EQ(task.out, "Faktura zapisana w " + windows_name(invoice) + "\r\n");
  EXPECT_EQ(fixture::read_file(invoice), in_1250);
  logged = log_lines(log);
  ASSERT_EQ(logged.size(), 7u) << fixture::read_file(log);
  line_of_run(6, "OK ", " kod 0 " + named + " --to-code=cp1250");
}

// Both programs carry a version resource, which Explorer shows in their properties:
// the project's version, the product, a description and the copyright.
TEST(WindowsProgram, VersionResource) {
  const std::wstring file = program();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version resource";
  std::vector<char> resource(size);
  ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, resource.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(resource.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  const std::string version(cli::kVersion);
  const auto number = [&](int place) {
    std::size_t at = 0;
    for (int i = 0; i < place; ++i) at = version.find('.', at) + 1;
    return static_cast<DWORD>(std::stoul(version.substr(at)));
  };
  EXPECT_EQ(fixed->dwFileVersionMS, number(0) << 16 | number(1));
  EXPECT_EQ(fixed->dwFileVersionLS, number(2) << 16);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  const auto text = [&](const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT count = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(resource.data(), key.c_str(), reinterpret_cast<void**>(&value), &count) ||
        count == 0) {
      return std::string();
    }
    return platform::to_utf8(std::wstring_view(value, count - 1));  // count holds the NUL
  };
  EXPECT_EQ(text(L"FileVersion"), version);
  EXPECT_EQ(text(L"ProductVersion"), version);
  EXPECT_EQ(text(L"ProductName"), "invoice-export");
  EXPECT_EQ(text(L"FileDescription"), "Writes a sales invoice from dBASE tables as a text file");
  EXPECT_EQ(text(L"LegalCopyright"), std::string(cli::kCopyright) + ", MIT License");
  EXPECT_EQ(text(L"OriginalFilename"), platform::to_utf8(path(file).filename().wstring()));
}

// The sample table with its records repeated until it holds count of them.
std::string repeated_records(const path& table, std::uint32_t count) {
  const std::string bytes = fixture::read_file(table);
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes.at(at)); };
  const std::size_t stored = byte(4) | byte(5) << 8U | byte(6) << 16U | byte(7) << 24U;
  const std::size_t header_length = byte(8) | byte(9) << 8U;
  const std::size_t record_length = byte(10) | byte(11) << 8U;
  std::string repeated = bytes.substr(0, header_length);
  fixture::put_u32le(repeated, 4, count);
  repeated.reserve(header_length + count * record_length + 1);
  for (std::uint32_t i = 0; i < count; ++i) {
    repeated.append(bytes, header_length + (i % stored) * record_length, record_length);
  }
  repeated += '\x1a';
  return repeated;
}

// A run ended outright (Task Manager, TerminateProcess) can remove nothing itself:
// the temporary invoice goes because it is marked to be deleted when closed.
TEST(WindowsProgram, RunEndedOutrightLeavesNothingBehind) {
  SampleFolder sample;
  for (const char* table : {"dpozycja.dbf", "dtowar.dbf"}) {
    fixture::write_file(sample.folder.path / table,
                        repeated_records(path(EXAMPLES_FOLDER) / table, 1000000));
  }
  fixture::TempFolder exchange;
  const path invoice = exchange.path / "faktura.txt";
  fixture::write_file(invoice, "earlier invoice\r\n");

  const std::wstring executable = program();
  std::wstring command = L"\"" + executable + L"\" \"" + invoice.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(executable.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, sample.folder.path.c_str(), &startup, &process));
  const Handle process_handle(process.hProcess);
  CloseHandle(process.hThread);
  // Wait for the temporary file, then end the run while it writes.
  const auto writing = [&] {
    const std::vector<std::string> names = fixture::entry_names(exchange.path);
    return names.size() == 2 && names[0].starts_with(".invoice-export-");
  };
  for (int i = 0; i < 30000 && !writing(); ++i) Sleep(1);
  ASSERT_TRUE(writing()) << "the run never started writing";
  TerminateProcess(process.hProcess, 9);
  WaitForSingleObject(process.hProcess, INFINITE);
  EXPECT_EQ(fixture::entry_names(exchange.path), std::vector<std::string>{"faktura.txt"});
  EXPECT_EQ(fixture::read_file(invoice), "earlier invoice\r\n");
}

}  // namespace
