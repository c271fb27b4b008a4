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

#include "export/version.hpp"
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
  EXPECT_EQ(missing_folder.err,
            "Niemozliwe otwarcie " + platform::to_utf8(absent) + ": brak folderu\r\n");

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
    EXPECT_EQ(run.err, "Blad zapisu faktura.txt: plik uzywany przez inny program\r\n");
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

// The example batch file unpacked beside the program, under a folder with brackets in
// its name.
struct InstalledBatchFile {
  InstalledBatchFile() {
    std::filesystem::create_directories(installed);
    // On 32-bit Windows the batch file runs the 32-bit program, which its name says.
    std::filesystem::copy_file(path(program()), installed / path(program()).filename());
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
  EXPECT_NE(warned.err.find("Usuniety rekord dtowar.dbf wyeksportowany w pozycji 1\r\n"),
            std::string::npos)
      << warned.err;
  logged = log_lines(log);
  ASSERT_EQ(logged.size(), 4u) << fixture::read_file(log);
  EXPECT_NE(logged[2].find(" kod 0 "), std::string::npos) << logged[2];
  EXPECT_EQ(logged[3], "Usuniety rekord dtowar.dbf wyeksportowany w pozycji 1");
}

// Started by a double-click (cmd's command line ends as Explorer leaves it), the batch
// file waits for a key before its window closes; called from another batch file, or
// given the folders as a scheduled task does, it never waits. Windows sets cmd's
// command line itself; Wine's cmd reads it from the environment.
TEST(WindowsProgram, BatchFileWaitsOnlyAfterADoubleClick) {
  const InstalledBatchFile batch;
  const path& root = batch.root.path;
  const path caller = root / "caller.bat";
  fixture::write_file(caller,
                      "@call \"%~dp0Program Files (x86)\\invoice-export\\export-invoice.bat\"\r\n");
  struct Case {
    const char* what;
    std::wstring command_line;  // cmd's, as Windows would set it
    std::wstring batch_file;    // what cmd runs
    std::wstring arguments;
    bool waits;
  };
  const std::wstring self = batch.batch_file.wstring();
  const Case kCases[] = {
      {"double-click", L"C:\\Windows\\system32\\cmd.exe /c \"\"" + self + L"\" \"", self, L"",
       true},
      {"scheduled task with the folders",
       L"C:\\Windows\\system32\\cmd.exe /c \"\"" + self + L"\" C:\\a C:\\b.txt\"", self,
       L" C:\\a C:\\b.txt", false},
      {"another batch file, double-clicked",
       L"C:\\Windows\\system32\\cmd.exe /c \"\"" + caller.wstring() + L"\" \"", caller.wstring(),
       L"", false},
      {"a command prompt", L"\"C:\\Windows\\system32\\cmd.exe\" ", self, L"", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    _wputenv_s(L"CMDCMDLINE", c.command_line.c_str());
    const ProgramRun run = run_command(
        root, nullptr, L"cmd.exe /c \"\"" + c.batch_file + L"\"" + c.arguments + L"\"", "\r\n");
    _wputenv_s(L"CMDCMDLINE", L"");
    EXPECT_EQ(run.status, 1u);  // no such tables
    EXPECT_NE(run.err.find("Faktura nie zostala wyeksportowana"), std::string::npos) << run.err;
    const bool waited = run.out.find("Press any key") != std::string::npos;
    EXPECT_EQ(waited, c.waits) << run.out;
  }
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
  const std::string version(invoice_export::kVersion);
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
  EXPECT_EQ(text(L"LegalCopyright"), std::string(invoice_export::kCopyright) + ", MIT License");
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
