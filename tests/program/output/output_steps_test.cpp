// Every step of the output's sequence made to fail, one at a time, through the table of
// steps the sequence takes them from: what the output path holds afterwards, what is
// left beside it, the exit status and the message. The runs are made inside the test
// program, whose table a case changes; no root, small disk or race is needed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "export/export_run.hpp"
#include "invoice_tables.hpp"
#include "platform/system.hpp"
#include "run_in_process.hpp"
#include "run_program.hpp"

namespace {

namespace fs = std::filesystem;
using platform::Error;
using platform::Problem;

constexpr std::string_view kEarlierInvoice = "[Naglowek]\r\nNr=11/2026\r\n";
constexpr Error kIoError{Problem::other, EIO};
constexpr Error kDiskFull{Problem::disk_full, ENOSPC};
constexpr Error kUnsupported{Problem::unsupported, EINVAL};

// The table of the system's calls as it was, put back when the case ends.
struct SystemRestored {
  platform::System saved = platform::system;
  SystemRestored() = default;
  SystemRestored(const SystemRestored&) = delete;
  SystemRestored& operator=(const SystemRestored&) = delete;
  ~SystemRestored() { platform::system = saved; }
};

// Calls of one step so far, for a case that fails the second of them.
int calls = 0;

struct Case {
  const char* what;
  void (*fail)();  // changes the table of steps
  bool in_place;   // the output written in place (as where no rename can replace it)
  std::vector<std::string> options;
  std::string_view holds;  // what the path holds: the "earlier" invoice, the "new" one, or
                           // "part" of the new one
  int status;
  std::string err;              // the last line on standard error; <tmp> stands for the
                                // name of a temporary file left behind
  bool left_temporary = false;  // a temporary file stays beside the output
};

// Replaces faktura.txt with each failure and checks what each left.
void check(const Case& c, const fixture::InvoiceTables& tables) {
  SCOPED_TRACE(c.what);
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, tables);
  fixture::write_file(folder.path / "faktura.txt", kEarlierInvoice);
  const std::string invoice = *fixture::export_tables(tables).invoice;
  const SystemRestored restored;
  calls = 0;
  if (c.in_place) {
    platform::system.renames_over = [](const platform::Folder&, const platform::File&) {
      return false;
    };
  }
  c.fail();
  std::vector<std::string> arguments = c.options;
  arguments.emplace_back("faktura.txt");
  const fixture::InProcessRun run = fixture::run_in_process(folder.path, arguments);
  EXPECT_EQ(run.result.status, c.status) << run.result.err;
  const std::string held = fixture::read_file(folder.path / "faktura.txt");
  if (c.holds == "part") {
    EXPECT_TRUE(invoice.starts_with(held) && held != invoice) << held.size() << " bytes";
  } else {
    EXPECT_EQ(held, c.holds == "new" ? invoice : std::string(kEarlierInvoice));
  }
  EXPECT_EQ(run.descriptors_left_open, 0);
  std::vector<std::string> names = fixture::entry_names(folder.path);
  std::string left_temporary;
  std::erase_if(names, [&](const std::string& name) {
    if (!name.starts_with(".invoice-export-")) return false;
    left_temporary = name;
    return true;
  });
  EXPECT_EQ(names, (std::vector<std::string>{"dfaktura.dbf", "dpozycja.dbf", "dtowar.dbf",
                                             "faktura.txt"}));
  EXPECT_EQ(!left_temporary.empty(), c.left_temporary);
  std::string err = c.err;
  if (const std::size_t at = err.find("<tmp>"); at != std::string::npos) {
    err.replace(at, 5, left_temporary);
  }
  EXPECT_TRUE(run.result.err.ends_with(err)) << run.result.err;
}

TEST(OutputSteps, EachFailureLeavesWhatItsMessageSays) {
  if (fixture::program_is_another_build()) GTEST_SKIP() << "runs inside this test program";
  const std::string written = "Blad zapisu faktura.txt: ";
  const std::string not_synced = "; faktura zapisana, ale moze nie przetrwac zaniku zasilania\n";
  const Case kCases[] = {
      // A new file replaces the output.
      {"the new file cannot be made",
       [] {
         platform::system.create_unnamed_file = [](const platform::Folder&, bool, platform::File&) {
           return kDiskFull;
         };
       },
       false,
       {},
       "earlier",
       1,
       "Niemozliwe otwarcie faktura.txt: brak miejsca na dysku\n"},
      {"no unnamed file here: one with a temporary name instead",
       [] {
         platform::system.create_unnamed_file = [](const platform::Folder&, bool, platform::File&) {
           return kUnsupported;
         };
       },
       false,
       {},
       "new",
       0,
       ""},
      {"a write of the new file fails",
       [] {
         platform::system.write_bytes = [](const platform::File&, std::span<const char>) {
           return kDiskFull;
         };
       },
       false,
       {},
       "earlier",
       1,
       written + "brak miejsca na dysku\n"},
      {"the new file cannot be synced",
       [] { platform::system.sync_file = [](const platform::File&) { return kIoError; }; },
       false,
       {},
       "earlier",
       1,
       written + "Input/output error\n"},
      {"the new file cannot be synced here at all",
       [] { platform::system.sync_file = [](const platform::File&) { return kUnsupported; }; },
       false,
       {},
       "new",
       0,
       ""},
      {"the new file cannot be looked at",
       [] {
         platform::system.look_at_file = [](const platform::File&, platform::Entry&) {
           return kIoError;
         };
       },
       false,
       {},
       "earlier",
       1,
       "Niemozliwe otwarcie faktura.txt: Input/output error\n"},
      {"the temporary name cannot be looked at",
       [] {
         platform::system.create_unnamed_file = [](const platform::Folder&, bool, platform::File&) {
           return kUnsupported;
         };
         platform::system.look_at = [](const platform::Folder& folder, const std::string& name,
                                       platform::Entry& entry) {
           return name.starts_with(".invoice-export-")
                      ? kIoError
                      : platform::native::look_at(folder, name, entry);
         };
       },
       false,
       {},
       "earlier",
       1,
       written + "Input/output error; pozostal plik <tmp>\n",
       true},
      {"the new file cannot be named",
       [] {
         platform::system.name_new_file = [](const platform::Folder&, const platform::File&,
                                             const std::string&) { return kIoError; };
       },
       false,
       {},
       "earlier",
       1,
       written + "Input/output error\n"},
      {"the rename fails",
       [] {
         platform::system.rename_over = [](const platform::Folder&, const std::string&,
                                           const std::string&) { return kIoError; };
       },
       false,
       {},
       "earlier",
       1,
       written + "Input/output error\n"},
      {"the rename fails, and so does removing the temporary name",
       [] {
         platform::system.rename_over = [](const platform::Folder&, const std::string&,
                                           const std::string&) { return kIoError; };
         platform::system.remove_name = [](const platform::Folder&, const std::string&) {
           return kIoError;
         };
       },
       false,
       {},
       "earlier",
       1,
       written + "Input/output error; pozostal plik <tmp>\n",
       true},
      {"the folder cannot be synced after the rename",
       [] { platform::system.sync_folder = [](const platform::Folder&) { return kIoError; }; },
       false,
       {},
       "new",
       1,
       written + "Input/output error" + not_synced},
      {"the folder cannot be synced here at all",
       [] { platform::system.sync_folder = [](const platform::Folder&) { return kUnsupported; }; },
       false,
       {},
       "new",
       0,
       ""},
      {"--no-sync: nothing is synced",
       [] {
         platform::system.sync_file = [](const platform::File&) { return kIoError; };
         platform::system.sync_folder = [](const platform::Folder&) { return kIoError; };
       },
       false,
       {"--no-sync"},
       "new",
       0,
       ""},
      // What stands at the path is written in place.
      {"in place: another program keeps the file locked",
       [] {
         platform::system.lock_file = [](const platform::File&, bool) {
           return Error{Problem::in_use, EAGAIN};
         };
       },
       true,
       {},
       "earlier",
       1,
       written + "plik uzywany przez inny program (czekano 2 s); poprzednia faktura bez zmian\n"},
      {"in place: the file cannot be emptied",
       [] { platform::system.cut_file = [](const platform::File&) { return kIoError; }; },
       true,
       {},
       "earlier",
       1,
       written + "Input/output error\n"},
      {"in place: emptied, the file cannot go back to its start",
       [] { platform::system.rewind_file = [](const platform::File&) { return kIoError; }; },
       true,
       {},
       "part",
       1,
       written + "Input/output error; plik zapisany tylko czesciowo\n"},
      {"in place: the file's name was taken away meanwhile",
       [] {
         platform::system.look_at = [](const platform::Folder& folder, const std::string& name,
                                       platform::Entry& entry) {
           if (name == "faktura.txt" && ++calls == 2) {
             entry = {};
             return Error{};
           }
           return platform::native::look_at(folder, name, entry);
         };
       },
       true,
       {},
       "new",
       1,
       written + "plik usuniety albo zastapiony przez inny program w trakcie eksportu\n"},
      {"in place: the write fails",
       [] {
         platform::system.write_bytes = [](const platform::File&, std::span<const char>) {
           return kDiskFull;
         };
       },
       true,
       {},
       "part",
       1,
       written + "brak miejsca na dysku; plik zapisany tylko czesciowo\n"},
      {"in place: the file cannot be synced",
       [] { platform::system.sync_file = [](const platform::File&) { return kIoError; }; },
       true,
       {},
       "new",
       1,
       written + "Input/output error" + not_synced},
      {"in place: the file cannot be closed",
       [] {
         platform::system.close_file = [](platform::File& file) {
           (void)platform::native::close_file(file);
           return kIoError;
         };
       },
       true,
       {},
       "new",
       1,
       written + "Input/output error; plik zapisany tylko czesciowo\n"},
  };
  for (const Case& c : kCases) check(c, fixture::sample_invoice());
}

// An invoice too large to wait in memory waits in a scratch file on a disk, whose
// failure names where it is.
TEST(OutputSteps, AFailedScratchFileNamesItsFolder) {
  if (fixture::program_is_another_build()) GTEST_SKIP() << "runs inside this test program";
  const Case kCases[] = {
      {"the scratch file cannot be made",
       [] { platform::system.create_scratch_file = [](platform::File&) { return kDiskFull; }; },
       true,
       {},
       "earlier",
       1,
       "Blad zapisu faktura.txt: brak miejsca na dysku (plik roboczy w " +
           platform::scratch_folder() + ")\n"},
      {"the second write of the scratch file fails",
       [] {
         platform::system.write_bytes = [](const platform::File& file,
                                           std::span<const char> bytes) {
           return ++calls == 2 ? kDiskFull : platform::native::write_bytes(file, bytes);
         };
       },
       true,
       {},
       "earlier",
       1,
       "Blad zapisu faktura.txt: brak miejsca na dysku (plik roboczy w " +
           platform::scratch_folder() + ")\n"},
  };
  const fixture::InvoiceTables tables = fixture::many_positions(3000);  // about 280 KB
  for (const Case& c : kCases) check(c, tables);
}

// Which table each open file is, by the name it was opened by, and how many times it
// was read: for cases that fail one read of one table.
std::map<platform::NativeHandle, std::string> table_of;
std::map<platform::NativeHandle, int> reads_of;
std::string failing_table;  // the table a case's call fails for
int failing_read = 0;       // which of its reads fails (from 1)

platform::Error open_noting_the_table(const char* path, platform::File& file,
                                      platform::FileVersion& version) {
  const Error error = platform::native::open_for_reading(path, file, version);
  if (!error) {
    table_of[file.handle] = fs::path(path).filename().string();
    reads_of[file.handle] = 0;
  }
  return error;
}

bool is_failing_table(const platform::File& file) {
  const auto found = table_of.find(file.handle);
  return found != table_of.end() && found->second == failing_table;
}

// Reading the tables, each call made to fail in turn through the table of the system's
// calls: a read that fails in the middle of each table, one that comes up short, a
// table that another program holds locked for longer than the run waits, and a table
// that changes between two looks, once or every time.
TEST(SystemCalls, EachFailureReadingATableSaysWhichAndKeepsTheEarlierInvoice) {
  if (fixture::program_is_another_build()) GTEST_SKIP() << "runs inside this test program";
  struct TableCase {
    const char* table;
    int read;  // the read that fails; 0: the case fails another call
    Case c;
  };
  // The invoice table comes whole with its first read, header and record; the others
  // are larger than a first block, so that their second read is a refill.
  const TableCase kCases[] = {
      {"dfaktura.dbf",
       1,
       {"a read of the invoice table fails",
        [] {},
        false,
        {},
        "earlier",
        1,
        "Blad odczytu dfaktura.dbf: Input/output error\n"}},
      {"dpozycja.dbf",
       2,
       {"a read in the middle of the positions table fails",
        [] {},
        false,
        {},
        "earlier",
        1,
        "Blad odczytu dpozycja.dbf: Input/output error\n"}},
      {"dtowar.dbf",
       2,
       {"a read in the middle of the goods table fails",
        [] {},
        false,
        {},
        "earlier",
        1,
        "Blad odczytu dtowar.dbf: Input/output error\n"}},
      {"dpozycja.dbf",
       -2,
       {"a read in the middle of the positions table comes up short: the next goes on",
        [] {},
        false,
        {},
        "new",
        0,
        ""}},
      {"dtowar.dbf",
       0,
       {"the goods table stays locked for writing",
        [] {
          platform::system.open_for_reading = open_noting_the_table;
          platform::system.lock_for_reading = [](const platform::File& file) {
            return is_failing_table(file) ? Error{Problem::in_use, EAGAIN}
                                          : platform::native::lock_for_reading(file);
          };
        },
        false,
        {},
        "earlier",
        1,
        "Niemozliwe otwarcie dtowar.dbf: plik uzywany przez inny program (czekano 2 s)\n"}},
      {"dtowar.dbf",
       0,
       {"the goods table changes once while it is read",
        [] {
          platform::system.open_for_reading = open_noting_the_table;
          platform::system.version_of = [](const platform::File& file,
                                           platform::FileVersion& version) {
            const Error error = platform::native::version_of(file, version);
            if (is_failing_table(file) && ++calls == 1) ++version.size;
            return error;
          };
        },
        false,
        {},
        "new",
        0,
        "Tabela dtowar.dbf zmieniona w trakcie odczytu: odczyt od nowa\n"}},
      {"dtowar.dbf",
       0,
       {"the goods table changes at every read",
        [] {
          platform::system.open_for_reading = open_noting_the_table;
          platform::system.version_of = [](const platform::File& file,
                                           platform::FileVersion& version) {
            const Error error = platform::native::version_of(file, version);
            if (is_failing_table(file)) ++version.size;
            return error;
          };
        },
        false,
        {},
        "earlier",
        1,
        "Blad odczytu dtowar.dbf: tabela zmieniana w trakcie odczytu (czytana 3 razy)\n"}},
  };
  const fixture::InvoiceTables tables = fixture::many_positions(10000);
  for (const TableCase& table_case : kCases) {
    failing_table = table_case.table;
    failing_read = table_case.read;
    Case c = table_case.c;
    c.fail = table_case.read == 0 ? c.fail : [] {
      platform::system.open_for_reading = open_noting_the_table;
      platform::system.read_bytes = [](const platform::File& file, std::span<char> buffer) {
        if (!is_failing_table(file) || ++reads_of[file.handle] != std::abs(failing_read)) {
          return platform::native::read_bytes(file, buffer);
        }
        if (failing_read > 0) return platform::ReadResult{0, kIoError};
        return platform::native::read_bytes(file, buffer.first(buffer.size() / 2));
      };
    };
    c.options = {"--no-warnings"};
    check(c, tables);
    table_of.clear();
    reads_of.clear();
  }
}

// Waits until a name beginning with prefix appears in folder (30 s at most).
bool wait_for_name(const fs::path& folder, std::string_view prefix) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : fixture::entry_names(folder)) {
      if (name.starts_with(prefix)) return true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// Where the system makes no unnamed file, the new file has a temporary name until it
// is whole. The two signals the C library keeps for itself (32, 33), for which the
// program can install no handler, must not end the run while that name is there.
TEST(OutputSteps, TheLibrarysSignalsLeaveNoTemporaryFile) {
  if (fixture::program_is_another_build()) GTEST_SKIP() << "runs inside this test program";
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::many_positions(300000));
  for (const int signal_number : {32, 33}) {
    SCOPED_TRACE(signal_number);
    fixture::write_file(folder.path / "faktura.txt", kEarlierInvoice);
    const pid_t run = fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
      platform::system.create_unnamed_file = [](const platform::Folder&, bool, platform::File&) {
        return kUnsupported;
      };
      // As the program runs: nothing restores the signal mask after the run.
      const char* argv[] = {"invoice-export", "faktura.txt", nullptr};
      const int null = open("/dev/null", O_WRONLY);
      if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 || chdir(folder.path.c_str()) != 0) {
        _exit(127);
      }
      _exit(invoice_export::export_run(2, argv));
    }
    ASSERT_TRUE(wait_for_name(folder.path, ".invoice-export-")) << "no temporary file came";
    kill(run, signal_number);
    int wait_status = 0;
    ASSERT_EQ(waitpid(run, &wait_status, 0), run);
    for (const std::string& name : fixture::entry_names(folder.path)) {
      EXPECT_FALSE(name.starts_with(".invoice-export-")) << name;
    }
    const std::string invoice = fixture::read_file(folder.path / "faktura.txt");
    if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0) {
      EXPECT_TRUE(invoice == kEarlierInvoice)
          << invoice.size() << " bytes, not the earlier invoice";
    } else {
      EXPECT_TRUE(
          invoice.ends_with("[Poz300000]\r\nNazwa=abc\r\nSymbol=\r\nJedn=\r\nIlosc=  "
                            "1\r\nCenaNetto=2.0000\r\nVat=0 %\r\nPKWIU=\r\n"));
    }
  }
}

}  // namespace
