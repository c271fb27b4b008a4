// Status 0 only when it is true: a disk that fails a sync, a file taken away while the
// run wrote it, tables another program changes or holds while they are read, runs that
// share a pipe, and the other names a table may have. Each case is made as it happens
// (a call made to fail under strace, another process at work, a mount, a loop device).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "invoice_tables.hpp"
#include "run_program.hpp"

namespace {

namespace fs = std::filesystem;
using fixture::InvoiceTables;

constexpr std::string_view kEarlierInvoice = "[Naglowek]\r\nNr=11/2026\r\n";
const std::vector<std::string> kTables = {"dfaktura.dbf", "dpozycja.dbf", "dtowar.dbf"};

// The tests here need what only Linux has, and watch timing; they say why they skip.
#define SKIP_UNLESS_LINUX_AND_TIMELY()                                                   \
  do {                                                                                   \
    if (fixture::program_is_windows()) GTEST_SKIP() << "a Linux system's calls";         \
    if (fixture::under_valgrind()) GTEST_SKIP() << "timing and other processes at work"; \
  } while (false)

// The program under strace, one of its calls made to fail (or to bring a signal) as
// the inject expression says.
// (LeakSanitizer, in the tests' own build, cannot work under strace.)
fixture::RunOptions under_strace(const std::string& inject) {
  return {.environment = {"ASAN_OPTIONS=detect_leaks=0"},
          .under = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=" + inject}};
}

bool have_command(const char* command) {
  return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
}

// A disk that fails a sync (EIO; EROFS when a disk error has made the file system
// read-only; EINVAL) fails the run, whatever the error: before the invoice has its
// name the path keeps the earlier invoice, after it the new one is there without the
// promise of status 0.
TEST(StatusZero, AFailedSyncIsAFailure) {
  SKIP_UNLESS_LINUX_AND_TIMELY();
  if (!have_command("strace")) SKIP_WITHOUT("strace");
  const std::string written = "Blad zapisu faktura.txt: ";
  const std::string not_synced = "; faktura zapisana, ale moze nie przetrwac zaniku zasilania\n";
  struct Case {
    const char* error;
    int sync;  // which of the run's fsync calls fails: 1 the new file's, 2 its folder's
    std::string_view holds;
    std::string err;
  };
  const Case kCases[] = {
      {"EROFS", 1, kEarlierInvoice, written + "Read-only file system\n"},
      {"EROFS", 2, "new", written + "Read-only file system" + not_synced},
      {"EINVAL", 1, kEarlierInvoice, written + "Invalid argument\n"},
      {"EINVAL", 2, "new", written + "Invalid argument" + not_synced},
      {"EIO", 2, "new", written + "Input/output error" + not_synced},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.error) + " at sync " + std::to_string(c.sync));
    fixture::TempFolder folder;
    fixture::write_tables(folder.path, fixture::sample_invoice());
    fixture::write_file(folder.path / "faktura.txt", kEarlierInvoice);
    const fixture::RunResult run = fixture::run_invoice_export(
        folder.path, {"faktura.txt"},
        under_strace("fsync:error=" + std::string(c.error) + ":when=" + std::to_string(c.sync)));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(fixture::read_file(folder.path / "faktura.txt"),
              c.holds == "new" ? fixture::golden_invoice() : std::string(c.holds));
    EXPECT_EQ(fixture::entry_names(folder.path).size(), 4u);  // nothing left beside it
  }
}

// A folder this user may not add to, with the invoice file in it that the user may
// write: the invoice is written in place there.
struct SharedFolder {
  explicit SharedFolder(const fs::path& folder) : path(folder / "wspolny") {
    fs::create_directory(path);
    fixture::write_file(path / "faktura.txt", kEarlierInvoice);
    fs::permissions(path / "faktura.txt", fs::perms::owner_read | fs::perms::owner_write |
                                              fs::perms::group_read | fs::perms::group_write |
                                              fs::perms::others_read | fs::perms::others_write);
    closed();
  }
  ~SharedFolder() { open(); }
  SharedFolder(const SharedFolder&) = delete;
  SharedFolder& operator=(const SharedFolder&) = delete;
  void open() const { fs::permissions(path, fs::perms::all); }
  void closed() const {
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  }
  fs::path path;
};

// Another program's write lock on a file, of either kind, held until released.
struct WriteLock {
  // Opened close-on-exec: a run started meanwhile must not inherit the lock with it.
  WriteLock(const fs::path& file, bool use_flock)
      : descriptor(::open(file.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    locked = descriptor >= 0 && (use_flock ? flock(descriptor, LOCK_EX) == 0
                                           : fcntl(descriptor, F_SETLK, &whole) == 0);
  }
  ~WriteLock() { release(); }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  void release() {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
  }
  int descriptor;
  bool locked = false;
};

// A writer's lock on a table (a record lock or flock's) is waited for, as a table held
// by another program is: let go within two seconds, the table is read; held longer, the
// run fails and says that it waited.
TEST(StatusZero, AWritersLockOnATableIsWaitedFor) {
  SKIP_UNLESS_LINUX_AND_TIMELY();
  for (const bool use_flock : {false, true}) {
    SCOPED_TRACE(use_flock ? "flock" : "a record lock");
    fixture::TempFolder folder;
    fixture::write_tables(folder.path, fixture::sample_invoice());
    {
      WriteLock lock(folder.path / "dtowar.dbf", use_flock);
      ASSERT_TRUE(lock.locked);
      const fixture::RunResult run = fixture::run_invoice_export(folder.path, {"faktura.txt"});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err,
                "Niemozliwe otwarcie dtowar.dbf: plik uzywany przez inny program (czekano 2 s)\n");
      EXPECT_EQ(fixture::entry_names(folder.path), kTables);
    }
    WriteLock lock(folder.path / "dpozycja.dbf", use_flock);
    std::thread writer([&lock] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      lock.release();
    });
    const fixture::RunResult run = fixture::run_invoice_export(folder.path, {"faktura.txt"});
    writer.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fixture::read_file(folder.path / "faktura.txt"), fixture::golden_invoice());
  }
}

// A table rewritten while it is read (a sales program writing the next invoice) never
// gives an invoice mixed of two versions: the tables are read again, three times at
// most, and a table that keeps changing fails the run, the earlier invoice kept.
TEST(StatusZero, ATableThatChangesWhileReadGivesNoMixedInvoice) {
  SKIP_UNLESS_LINUX_AND_TIMELY();
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::many_positions(100000));
  fixture::write_file(folder.path / "faktura.txt", kEarlierInvoice);
  std::atomic<bool> writing = true;
  std::thread sales_program([&] {
    const int goods = ::open((folder.path / "dtowar.dbf").c_str(), O_WRONLY);
    // The last record's goods, again and again, as a program writing the table anew.
    const off_t last = lseek(goods, -4, SEEK_END);
    while (writing && goods >= 0) {
      (void)pwrite(goods, "abc", 3, last);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (goods >= 0) ::close(goods);
  });
  const fixture::RunResult run = fixture::run_invoice_export(folder.path, {"faktura.txt"});
  writing = false;
  sales_program.join();
  EXPECT_EQ(run.status, 1);
  const std::string again = "Tabela dtowar.dbf zmieniona w trakcie odczytu: odczyt od nowa\n";
  const std::size_t first = run.err.find(again);
  EXPECT_NE(first, std::string::npos) << run.err;
  EXPECT_NE(run.err.find(again, first + 1), std::string::npos) << run.err;
  EXPECT_TRUE(run.err.ends_with(
      "Blad odczytu dtowar.dbf: tabela zmieniana w trakcie odczytu (czytana 3 razy)\n"))
      << run.err;
  EXPECT_EQ(fixture::read_file(folder.path / "faktura.txt"), kEarlierInvoice);
  EXPECT_EQ(fixture::entry_names(folder.path).size(), 4u);
}

// A file written in place (here: a user who may write the file but not add names to
// its folder) that an importer takes away or replaces while the run reads the tables:
// the name no longer leads to the file written, and status 0 would be untrue. The run
// is held at a table, locked meanwhile, while the importer does it.
TEST(StatusZero, AFileWrittenInPlaceTakenAwayMidRunFails) {
  SKIP_UNLESS_LINUX_AND_TIMELY();
  if (!fixture::running_as_root()) SKIP_WITHOUT("root, to run as other users");
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "removed");
    fixture::TempFolder folder;
    fixture::write_tables(folder.path, fixture::sample_invoice());
    fs::permissions(folder.path, fs::perms::all);
    const SharedFolder shared(folder.path);
    WriteLock held(folder.path / "dtowar.dbf", false);
    ASSERT_TRUE(held.locked);
    const int run =
        fixture::start_invoice_export(folder.path, {"wspolny/faktura.txt"}, {.unprivileged = true});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    fs::remove(shared.path / "faktura.txt");
    if (replaced) fixture::write_file(shared.path / "faktura.txt", "the importer's file\r\n");
    held.release();
    EXPECT_EQ(fixture::wait_for_exit(run), 1);
    EXPECT_EQ(fs::exists(shared.path / "faktura.txt"), replaced);
    if (replaced) {
      EXPECT_EQ(fixture::read_file(shared.path / "faktura.txt"), "the importer's file\r\n");
    }
  }
  // The message, for a run that shows its standard error.
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  fs::permissions(folder.path, fs::perms::all);
  const SharedFolder shared(folder.path);
  WriteLock held(folder.path / "dtowar.dbf", false);
  std::thread importer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    fs::remove(shared.path / "faktura.txt");
    held.release();
  });
  const fixture::RunResult run =
      fixture::run_invoice_export(folder.path, {"wspolny/faktura.txt"}, {.unprivileged = true});
  importer.join();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "Blad zapisu wspolny/faktura.txt: plik usuniety albo zastapiony przez inny program "
            "w trakcie eksportu\n");
}

// Another program's flock lock on a file written in place is waited for as a record
// lock is, and the file is left as it was.
TEST(StatusZero, AFlockOnAFileWrittenInPlaceIsWaitedFor) {
  SKIP_UNLESS_LINUX_AND_TIMELY();
  if (!fixture::running_as_root()) SKIP_WITHOUT("root, to run as other users");
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  fs::permissions(folder.path, fs::perms::all);
  const SharedFolder shared(folder.path);
  WriteLock held(shared.path / "faktura.txt", true);
  ASSERT_TRUE(held.locked);
  const fixture::RunResult run =
      fixture::run_invoice_export(folder.path, {"wspolny/faktura.txt"}, {.unprivileged = true});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "Blad zapisu wspolny/faktura.txt: plik uzywany przez inny program (czekano 2 s); "
            "poprzednia faktura bez zmian\n");
  EXPECT_EQ(fixture::read_file(shared.path / "faktura.txt"), kEarlierInvoice);
}

// Runs that share one pipe, as standard output or as a FIFO by its name, take their
// turns: what the reader receives is each run's invoice whole, one after another.
TEST(StatusZero, RunsSharingAPipeTakeTurns) {
  SKIP_UNLESS_LINUX_AND_TIMELY();
  constexpr int kRuns = 4;
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::many_positions(3000));
  const std::string invoice = fixture::run_invoice_export(folder.path, {"-"}).out;
  ASSERT_GT(invoice.size(), std::size_t{65536});
  std::string expected;
  for (int run = 0; run < kRuns; ++run) expected += invoice;
  for (const bool by_name : {false, true}) {
    SCOPED_TRACE(by_name ? "a FIFO by its name" : "standard output");
    int ends[2] = {-1, -1};
    if (by_name) {
      ASSERT_EQ(mkfifo((folder.path / "potok").c_str(), 0600), 0);
      ends[0] = ::open((folder.path / "potok").c_str(), O_RDONLY | O_NONBLOCK);
      ends[1] = ::open((folder.path / "potok").c_str(), O_WRONLY);  // no end of file between runs
      (void)fcntl(ends[0], F_SETFL, 0);
    } else {
      ASSERT_EQ(pipe(ends), 0);
    }
    std::string received;
    std::thread reader([&] {
      char piece[4096];
      for (ssize_t got; (got = read(ends[0], piece, sizeof piece)) > 0;) {
        received.append(piece, static_cast<std::size_t>(got));
      }
    });
    std::vector<int> runs;
    for (int run = 0; run < kRuns; ++run) {
      runs.push_back(by_name ? fixture::start_invoice_export(folder.path, {"potok"})
                             : fixture::start_invoice_export(folder.path, {"-"},
                                                             {.stdout_descriptor = ends[1]}));
    }
    for (const int run : runs) EXPECT_EQ(fixture::wait_for_exit(run), 0);
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_TRUE(received == expected)
        << received.size() << " bytes, not " << kRuns << " whole invoices one after another";
    if (by_name) fs::remove(folder.path / "potok");
  }
}

// The other names a table may have are no output either: its name in any folder and
// letter case (a view of the tables' folder through another mount), and a loop device
// made of it.
TEST(StatusZero, NoOtherNameOfATableBecomesTheInvoice) {
  SKIP_UNLESS_LINUX_AND_TIMELY();
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::many_positions(100));
  fs::create_directory(folder.path / "podfolder");
  const std::string goods = fixture::read_file(folder.path / "dtowar.dbf");
  const fixture::RunResult named =
      fixture::run_invoice_export(folder.path, {"podfolder/DTOWAR.DBF"});
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err, "Plik wyjsciowy podfolder/DTOWAR.DBF to tabela dtowar.dbf\n");
  EXPECT_EQ(fixture::entry_names(folder.path / "podfolder"), std::vector<std::string>{});

  if (!fixture::running_as_root()) SKIP_WITHOUT("root, for a mount and a loop device");
  if (!have_command("bindfs")) SKIP_WITHOUT("bindfs");
  const fixture::TempFolder view;
  ASSERT_EQ(
      std::system(("bindfs '" + folder.path.string() + "' '" + view.path.string() + "'").c_str()),
      0);
  const std::string through_view = (view.path / "dtowar.dbf").string();
  const fixture::RunResult viewed = fixture::run_invoice_export(folder.path, {through_view});
  (void)std::system(("fusermount -u '" + view.path.string() + "'").c_str());
  EXPECT_EQ(viewed.status, 1);
  EXPECT_EQ(viewed.err, "Plik wyjsciowy " + through_view + " to tabela dtowar.dbf\n");

  const std::string table = (folder.path / "dtowar.dbf").string();
  FILE* attached = popen(("losetup -f --show '" + table + "' 2>/dev/null").c_str(), "r");
  char device[64] = {};
  const bool made = attached != nullptr && fgets(device, sizeof device, attached) != nullptr;
  if (attached != nullptr) pclose(attached);
  if (!made) SKIP_WITHOUT("a loop device (losetup)");
  const std::string loop = std::string(device, strcspn(device, "\n"));
  const fixture::RunResult looped = fixture::run_invoice_export(folder.path, {loop});
  (void)std::system(("losetup -d " + loop).c_str());
  EXPECT_EQ(looped.status, 1);
  EXPECT_EQ(looped.err, "Plik wyjsciowy " + loop + " to tabela dtowar.dbf\n");
  EXPECT_EQ(fixture::read_file(folder.path / "dtowar.dbf"), goods);
}

// A disk that fills part way through the invoice now starts with part of it, and the
// message says so, as for a file written in place.
TEST(StatusZero, ADiskFilledPartWaySaysSo) {
  SKIP_UNLESS_LINUX_AND_TIMELY();
  if (!fixture::running_as_root()) SKIP_WITHOUT("root, for a loop device");
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::many_positions(100));
  fixture::write_file(folder.path / "dysk.img", std::string(1024, '\0'));
  FILE* attached = popen(
      ("losetup -f --show '" + (folder.path / "dysk.img").string() + "' 2>/dev/null").c_str(), "r");
  char device[64] = {};
  const bool made = attached != nullptr && fgets(device, sizeof device, attached) != nullptr;
  if (attached != nullptr) pclose(attached);
  if (!made) SKIP_WITHOUT("a loop device (losetup)");
  const std::string loop = std::string(device, strcspn(device, "\n"));
  const fixture::RunResult run = fixture::run_invoice_export(folder.path, {"--no-warnings", loop});
  (void)std::system(("losetup -d " + loop).c_str());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "Blad zapisu " + loop + ": brak miejsca na dysku; plik zapisany tylko czesciowo\n");
  EXPECT_EQ(fixture::read_file(folder.path / "dysk.img"),
            fixture::run_invoice_export(folder.path, {"-"}).out.substr(0, 1024));
}

// A file the shell created for the run (invoice-export - > new.txt) has its name synced
// too: the folder it is in, as for a file the run names itself.
TEST(StatusZero, AFileTheShellCreatedHasItsNameSynced) {
  SKIP_UNLESS_LINUX_AND_TIMELY();
  if (!have_command("strace")) SKIP_WITHOUT("strace");
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  fixture::TempFolder exchange;
  const fs::path log = folder.path / "strace.log";
  const int created =
      ::open((exchange.path / "nowa.txt").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(created, 0);
  const fixture::RunResult run = fixture::run_invoice_export(
      folder.path, {"-"},
      {.stdout_descriptor = created,
       .environment = {"ASAN_OPTIONS=detect_leaks=0"},
       .under = {"/usr/bin/strace", "-f", "-qq", "-y", "-o", log.string(), "-e", "trace=fsync"}});
  ::close(created);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(fixture::read_file(exchange.path / "nowa.txt"), fixture::golden_invoice());
  const std::string calls = fixture::read_file(log);
  EXPECT_NE(calls.find("<" + (exchange.path / "nowa.txt").string() + ">) = 0"), std::string::npos)
      << calls;
  EXPECT_NE(calls.find("<" + exchange.path.string() + ">) = 0"), std::string::npos) << calls;
}

// Where no file can be made without a name (a FUSE mount as the scratch folder), the
// scratch file an invoice waits in has a name between its creation and its removal:
// a signal that comes then leaves nothing behind. strace brings the signal at the end
// of the call that creates it, found by a first run that only watches.
TEST(StatusZero, ASignalLeavesNoNamedScratchFile) {
  SKIP_UNLESS_LINUX_AND_TIMELY();
  if (!fixture::running_as_root()) SKIP_WITHOUT("root, for a mount");
  if (!have_command("bindfs")) SKIP_WITHOUT("bindfs");
  if (!have_command("strace")) SKIP_WITHOUT("strace");
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::many_positions(3000));  // beyond the buffer
  fixture::TempFolder scratch;
  fs::create_directory(scratch.path / "zrodlo");
  fs::create_directory(scratch.path / "widok");
  ASSERT_EQ(std::system(("bindfs '" + (scratch.path / "zrodlo").string() + "' '" +
                         (scratch.path / "widok").string() + "'")
                            .c_str()),
            0);
  const std::string tmpdir = "TMPDIR=" + (scratch.path / "widok").string();
  const fs::path log = folder.path / "strace.log";
  (void)fixture::run_invoice_export(
      folder.path, {"/dev/null"},
      {.environment = {"ASAN_OPTIONS=detect_leaks=0", tmpdir},
       .under = {"/usr/bin/strace", "-qq", "-o", log.string(), "-e", "trace=openat"}});
  int creating = 0;
  std::istringstream calls(fixture::read_file(log));
  for (std::string call; std::getline(calls, call);) {
    ++creating;
    if (call.find("/.invoice-export-") != std::string::npos &&
        call.find("O_CREAT") != std::string::npos) {
      break;
    }
  }
  fixture::RunOptions options =
      under_strace("openat:signal=SIGTERM:when=" + std::to_string(creating));
  options.environment.push_back(tmpdir);
  const fixture::RunResult run = fixture::run_invoice_export(folder.path, {"/dev/null"}, options);
  (void)std::system(("fusermount -u '" + (scratch.path / "widok").string() + "'").c_str());
  EXPECT_NE(run.status, 0) << "the signal never came";
  EXPECT_EQ(fixture::entry_names(scratch.path / "zrodlo"), std::vector<std::string>{});
}

// --info reads the records each table's header counts, not what lies after them: a
// table that claims one record reads as one, however large the file (a sparse one of
// many gigabytes looked at in a moment).
TEST(StatusZero, InfoReadsTheRecordsTheHeaderCounts) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "a sparse file";
  InvoiceTables tables = fixture::sample_invoice();
  const std::size_t counted = tables.goods.records.size();
  // More goods with Polish letters (code page 852) after those the header counts.
  tables.goods.record_count = static_cast<std::uint32_t>(counted);
  for (int more = 0; more < 10; ++more) tables.goods.records.push_back(tables.goods.records[1]);
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, tables);
  const fixture::RunResult info = fixture::run_invoice_export(folder.path, {"--info"});
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("Znaki spoza ASCII czytane jako polskie litery: cp852 10 z 10,"),
            std::string::npos)
      << info.out;
  // A sparse file of 20 GiB that claims one record.
  const int goods = ::open((folder.path / "dtowar.dbf").c_str(), O_WRONLY);
  ASSERT_GE(goods, 0);
  ASSERT_EQ(ftruncate(goods, off_t{20} << 30), 0);
  ::close(goods);
  EXPECT_EQ(fixture::run_invoice_export(folder.path, {"--info"}).status, 0);
}

// A name's C1 control characters (U+0080 to U+009F: NEL, CSI), as UTF-8 or as a raw byte
// that is no UTF-8, show escaped, as the other control bytes do: no name can move a
// terminal's cursor.
TEST(StatusZero, ControlCharactersOfNamesShowEscaped) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "names that are no UTF-8";
  fixture::TempFolder folder;
  const std::string nel = "brak\xC2\x85";
  const std::string csi =
      "brak\x9B"
      "31m";
  for (const std::string& name : {nel, csi}) {
    SCOPED_TRACE(name);
    const fixture::RunResult run = fixture::run_invoice_export(folder.path, {name + "/f.txt"});
    EXPECT_EQ(run.status, 1);
    const std::string shown = name == nel ? "brak\\xC2\\x85" : "brak\\x9B31m";
    EXPECT_EQ(run.out, "Niemozliwe otwarcie " + shown + "/f.txt\r\n");
    EXPECT_EQ(run.err, "Niemozliwe otwarcie " + shown + "/f.txt: brak folderu " + shown + "\n");
  }
  fs::create_directory(folder.path / csi);
  const fixture::RunResult info =
      fixture::run_invoice_export(folder.path, {"--tables=" + csi, "--info"});
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.err.find('\x9B'), std::string::npos) << info.err;
  EXPECT_NE(info.err.find("brak\\x9B31m"), std::string::npos) << info.err;
}

}  // namespace
