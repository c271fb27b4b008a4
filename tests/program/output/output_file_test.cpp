// The invoice file whole or not at all: replaced only by a complete invoice, written
// in place where replacing cannot work, safe against concurrent runs and against
// links swapped while a run goes on, and never a table.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "invoice_tables.hpp"
#include "run_program.hpp"

namespace {

namespace fs = std::filesystem;
using fixture::InvoiceTables;

constexpr std::string_view kEarlierInvoice = "[Naglowek]\r\nNr=11/2026\r\n";

fs::perms permissions_of(const fs::path& path) { return fs::status(path).permissions(); }

struct stat status_of(const fs::path& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) ADD_FAILURE() << "no file " << path;
  return status;
}

ino_t inode_of(const fs::path& path) { return status_of(path).st_ino; }

// Sets owner, group and mode of path, for a test that runs as root.
void own(const fs::path& path, unsigned user, unsigned group, mode_t mode) {
  ASSERT_EQ(chown(path.c_str(), user, group), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// Whether the process holds open a file of folder that no name there leads to: a new
// file made without a name, whose name in /proc is "#<inode> (deleted)".
bool holds_unnamed_file(int process, const fs::path& folder) {
  std::error_code error;
  const fs::path descriptors = "/proc/" + std::to_string(process) + "/fd";
  const std::string prefix = folder.string() + "/#";
  for (const fs::directory_entry& entry : fs::directory_iterator(descriptors, error)) {
    if (fs::read_symlink(entry.path(), error).string().starts_with(prefix)) return true;
  }
  return false;
}

// Waits until the run has made its new file beside the output, with a name of its own
// or none (30 s at most).
bool wait_for_new_file(int process, const fs::path& folder, std::size_t names_before) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (fixture::entry_names(folder).size() <= names_before &&
         !holds_unnamed_file(process, folder)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Watches a folder for new names or names renamed into it, for as long as it lives.
struct FolderWatch {
  FolderWatch(const fs::path& folder, std::uint32_t events)
      : descriptor(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (descriptor < 0 || inotify_add_watch(descriptor, folder.c_str(), events) < 0) {
      ADD_FAILURE() << "inotify on " << folder;
    }
  }
  ~FolderWatch() { close(descriptor); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // The names of the events that came within timeout_ms.
  std::vector<std::string> next_names(int timeout_ms) const {
    std::vector<std::string> names;
    pollfd ready{descriptor, POLLIN, 0};
    if (poll(&ready, 1, timeout_ms) <= 0) return names;
    alignas(inotify_event) std::array<char, 4096> events{};
    const ssize_t length = read(descriptor, events.data(), events.size());
    for (ssize_t at = 0; at < length;) {
      inotify_event event{};
      std::memcpy(&event, events.data() + at, sizeof event);
      if (event.len > 0) names.emplace_back(events.data() + at + sizeof event);
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
    return names;
  }
  int descriptor;
};

// The exit status of process, or nothing if it has not ended within seconds (it is
// then killed).
std::optional<int> exit_within(int process, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(process), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        ended.si_pid != 0) {
      return fixture::wait_for_exit(process);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(process, SIGKILL);
  (void)fixture::wait_for_exit(process);
  return std::nullopt;
}

// A file in place of the output keeps its permissions; a link keeps being a link, and
// the file it leads to (made if missing) receives the invoice.
TEST(OutputFile, ReplacesTheFileItselfAndKeepsLinksAndPermissions) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "file modes and symbolic links are Unix";
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  fs::create_directory(folder.path / "wymiana");
  fixture::write_file(folder.path / "faktura.txt", kEarlierInvoice);
  fs::permissions(folder.path / "faktura.txt",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fixture::write_file(folder.path / "wymiana" / "cel.txt", kEarlierInvoice);
  fs::permissions(folder.path / "wymiana" / "cel.txt",
                  fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("wymiana/cel.txt", folder.path / "link.txt");
  fs::create_symlink("wymiana/nowy.txt", folder.path / "nowy-link.txt");

  for (const char* output : {"faktura.txt", "link.txt", "nowy-link.txt"}) {
    SCOPED_TRACE(output);
    const fs::perms before = permissions_of(folder.path / output);
    const fixture::RunResult run = fixture::run_invoice_export(folder.path, {output});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fixture::read_file(folder.path / output), fixture::golden_invoice());
    if (fs::exists(folder.path / "wymiana" / "nowy.txt")) continue;
    EXPECT_EQ(permissions_of(folder.path / output), before);
  }
  EXPECT_TRUE(fs::is_symlink(folder.path / "link.txt"));
  EXPECT_TRUE(fs::is_symlink(folder.path / "nowy-link.txt"));
  EXPECT_EQ(fixture::entry_names(folder.path / "wymiana"),
            (std::vector<std::string>{"cel.txt", "nowy.txt"}));
  EXPECT_EQ(fixture::entry_names(folder.path),
            (std::vector<std::string>{"dfaktura.dbf", "dpozycja.dbf", "dtowar.dbf", "faktura.txt",
                                      "link.txt", "nowy-link.txt", "wymiana"}));
}

// Devices, FIFOs and files in a folder that takes no new file are written in place.
TEST(OutputFile, WritesInPlaceWhereNothingCanBeReplaced) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "FIFOs, /dev/null and folder modes are Unix";
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  EXPECT_EQ(fixture::run_invoice_export(folder.path, {"/dev/null"}).status, 0);

  ASSERT_EQ(mkfifo((folder.path / "potok").c_str(), 0644), 0);
  std::string received;
  std::thread reader([&] { received = fixture::read_file(folder.path / "potok"); });
  EXPECT_EQ(fixture::run_invoice_export(folder.path, {"potok"}).status, 0);
  reader.join();
  EXPECT_EQ(received, fixture::golden_invoice());

  // A folder this user may not add to, with a file in it this user may write.
  fs::path shared = folder.path / "wspolny";
  fs::create_directory(shared);
  fixture::write_file(shared / "faktura.txt", kEarlierInvoice);
  fs::permissions(shared / "faktura.txt", fs::perms::all & ~fs::perms::owner_exec &
                                              ~fs::perms::group_exec & ~fs::perms::others_exec);
  fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  fs::permissions(folder.path, fs::perms::all);
  const ino_t inode = inode_of(shared / "faktura.txt");
  const fixture::RunResult in_place =
      fixture::run_invoice_export(folder.path, {"wspolny/faktura.txt"}, {.unprivileged = true});
  EXPECT_EQ(in_place.status, 0) << in_place.err;
  EXPECT_EQ(fixture::read_file(shared / "faktura.txt"), fixture::golden_invoice());
  EXPECT_EQ(inode_of(shared / "faktura.txt"), inode);  // the same file, written in place
  const fixture::RunResult refused =
      fixture::run_invoice_export(folder.path, {"wspolny/nowa.txt"}, {.unprivileged = true});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            fixture::error_lines("Niemozliwe otwarcie wspolny/nowa.txt: brak uprawnien\n"));
  EXPECT_EQ(fixture::entry_names(shared), std::vector<std::string>{"faktura.txt"});
  fs::permissions(shared, fs::perms::all);
}

// Runs writing one file at once, a large invoice and a small one: whoever reads the
// file at any moment finds one whole invoice, and every run reports success truly.
TEST(OutputFile, ConcurrentRunsLeaveOneWholeInvoice) {
  if (fixture::under_valgrind()) GTEST_SKIP() << "a race of many runs, not a memory check";
  fixture::TempFolder small;
  fixture::TempFolder large;
  fixture::TempFolder exchange;
  fixture::write_tables(small.path, fixture::sample_invoice());
  fixture::write_tables(large.path, fixture::many_positions(20000));
  const std::string output = (exchange.path / "faktura.txt").string();
  ASSERT_EQ(fixture::run_invoice_export(large.path, {output}).status, 0);
  const std::string large_invoice = fixture::read_file(output);
  const std::string small_invoice = fixture::golden_invoice();

  std::atomic<bool> running = true;
  std::atomic<int> torn_reads = 0;
  std::thread reader([&] {
    while (running) {
      const std::string seen = fixture::read_file(output);
      if (seen != small_invoice && seen != large_invoice) ++torn_reads;
    }
  });
  for (int round = 0; round < 5; ++round) {
    std::vector<int> processes;
    for (int i = 0; i < 8; ++i) {
      processes.push_back(
          fixture::start_invoice_export(i % 2 == 0 ? small.path : large.path, {output}));
    }
    for (const int process : processes) EXPECT_EQ(fixture::wait_for_exit(process), 0);
  }
  running = false;
  reader.join();
  EXPECT_EQ(torn_reads, 0);
  EXPECT_EQ(fixture::entry_names(exchange.path), std::vector<std::string>{"faktura.txt"});
}

// Another program keeps putting new files in place of the output, as concurrent runs
// do when they finish. A run that finds one file there at its first look and another at
// its second still writes a file of its own and puts it in place: it never writes into a
// file it found. Every file the other program put there keeps its bytes (a second link
// under kept/ holds each one for the check).
TEST(OutputFile, FilesReplacedAsTheRunStartsAreNeverWrittenInto) {
  if (fixture::under_valgrind()) GTEST_SKIP() << "a race with another program, not a memory check";
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  fixture::TempFolder exchange;
  fs::create_directory(exchange.path / "out");
  fs::create_directory(exchange.path / "kept");
  const fs::path output = exchange.path / "out" / "faktura.txt";
  std::atomic<bool> running = true;
  std::thread other([&] {
    for (int n = 0; running && n < 50000; ++n) {
      const fs::path kept = exchange.path / "kept" / std::to_string(n);
      fixture::write_file(kept, kEarlierInvoice);
      const fs::path next = exchange.path / "out" / ("next-" + std::to_string(n));
      fs::create_hard_link(kept, next);
      fs::rename(next, output);
    }
  });
  for (int run = 0; run < 40; ++run) {
    const fixture::RunResult result = fixture::run_invoice_export(folder.path, {output.string()});
    EXPECT_EQ(result.status, 0) << result.err;
  }
  running = false;
  other.join();
  for (const fs::directory_entry& kept : fs::directory_iterator(exchange.path / "kept")) {
    ASSERT_EQ(fixture::read_file(kept.path()), kEarlierInvoice) << kept.path();
  }
}

// Another process keeps turning the output path into a link to a table, and a folder
// on the way into a link to the tables' folder. Whatever it catches, no table changes.
TEST(OutputFile, SwappingLinksNeverReachesATable) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "symbolic links swapped under a run are Unix";
  if (fixture::under_valgrind()) GTEST_SKIP() << "a race with another program, not a memory check";
  fixture::TempFolder folder;
  const InvoiceTables tables = fixture::sample_invoice();
  fixture::write_tables(folder.path, tables);
  fs::create_directory(folder.path / "real");

  std::atomic<bool> running = true;
  std::thread swapper([&] {
    std::error_code ignored;
    while (running) {
      fs::create_symlink("dtowar.dbf", folder.path / "out.txt", ignored);
      fs::create_directory_symlink(".", folder.path / "sub", ignored);
      std::this_thread::yield();
      fs::remove(folder.path / "out.txt", ignored);
      fs::remove(folder.path / "sub", ignored);
      fs::create_directory_symlink("real", folder.path / "sub", ignored);
      std::this_thread::yield();
      fs::remove(folder.path / "sub", ignored);
    }
  });
  int written = 0;
  for (int run = 0; run < 100; ++run) {
    const char* output = run % 2 == 0 ? "out.txt" : "sub/dtowar.dbf";
    const int status = fixture::run_invoice_export(folder.path, {output}).status;
    EXPECT_TRUE(status == 0 || status == 1) << status;
    written += status == 0 ? 1 : 0;
  }
  running = false;
  swapper.join();
  EXPECT_EQ(fixture::read_file(folder.path / "dfaktura.dbf"), fixture::table_bytes(tables.invoice));
  EXPECT_EQ(fixture::read_file(folder.path / "dpozycja.dbf"),
            fixture::table_bytes(tables.positions));
  EXPECT_EQ(fixture::read_file(folder.path / "dtowar.dbf"), fixture::table_bytes(tables.goods));
  for (const std::string& name : fixture::entry_names(folder.path)) {
    EXPECT_FALSE(name.ends_with(".tmp")) << name;
  }
  for (const std::string& name : fixture::entry_names(folder.path / "real")) {
    EXPECT_FALSE(name.ends_with(".tmp")) << name;
  }
  RecordProperty("runs that wrote", written);
}

// A pipe whose reader went away is a write failure like any other.
TEST(OutputFile, ClosedPipeIsAWriteFailure) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "/dev/stdout is Unix";
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  const fixture::RunResult run =
      fixture::run_invoice_export(folder.path, {"/dev/stdout"}, {.stdout_to_closed_pipe = true});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, fixture::error_lines("Blad zapisu /dev/stdout: odbiorca zamknal potok\n"));
}

// Started with its standard streams closed, the program must not let the invoice
// file take their numbers: the warning it prints would land in the invoice.
TEST(OutputFile, ClosedStandardStreamsAreNotTakenByFiles) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "closing descriptors 0 to 2 is Unix";
  if (fixture::under_valgrind())
    GTEST_SKIP() << "valgrind reports on the standard streams the test closes";
  const auto zero_quantity = [](InvoiceTables& t) {
    fixture::set_value(t.positions, "ILOSC", "0");  // a warning on standard error
  };
  const fixture::Export expected =
      fixture::export_tables(fixture::sample_invoice(), {.edit = zero_quantity});
  ASSERT_EQ(expected.run.err, fixture::error_lines("Zerowa ilosc w pozycji 1\n"));
  const fixture::Export closed = fixture::export_tables(
      fixture::sample_invoice(), {.edit = zero_quantity, .run = {.standard_streams_closed = true}});
  EXPECT_EQ(closed.run.status, 0);
  EXPECT_EQ(closed.invoice, expected.invoice);
}

// A small file system of its own, mounted for the test and gone with it.
struct SmallDisk {
  explicit SmallDisk(const fs::path& where) : path(where) {
    fs::create_directory(path);
    mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallDisk() {
    if (mounted) umount(path.c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  fs::path path;
  bool mounted = false;
};

// A disk that fills up part way: the earlier invoice stays, nothing is left beside it.
TEST(OutputFile, FullDiskKeepsTheEarlierInvoice) {
  fixture::TempFolder folder;
  SmallDisk disk(folder.path / "disk");
  if (!disk.mounted && !fixture::running_as_root()) SKIP_WITHOUT("root, to mount a 64 KiB tmpfs");
  if (!disk.mounted) GTEST_SKIP() << "this machine allows no tmpfs mount; not tested";
  fixture::write_tables(folder.path, fixture::many_positions(2000));  // about 190 KB
  fixture::write_file(disk.path / "faktura.txt", kEarlierInvoice);
  const fixture::RunResult run = fixture::run_invoice_export(folder.path, {"disk/faktura.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.ends_with(
      fixture::error_lines("Blad zapisu disk/faktura.txt: brak miejsca na dysku\n")))
      << run.err;
  EXPECT_EQ(fixture::read_file(disk.path / "faktura.txt"), kEarlierInvoice);
  EXPECT_EQ(fixture::entry_names(disk.path), std::vector<std::string>{"faktura.txt"});
}

// Interrupted while writing by any signal whose default action ends a program (Ctrl+C,
// kill, a closed terminal, ulimit -t, a stray timer or user signal), the run takes its
// temporary file with it.
TEST(OutputFile, InterruptedRunLeavesNothingBehind) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "signals are Unix";
  if (fixture::under_valgrind()) GTEST_SKIP() << "signals at moments of a run, not a memory check";
  fixture::TempFolder folder;
  fixture::TempFolder exchange;
  fixture::write_tables(folder.path, fixture::many_positions(1000000));
  fixture::write_file(exchange.path / "faktura.txt", kEarlierInvoice);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGXCPU, SIGVTALRM, SIGPROF, SIGPWR, SIGRTMIN + 3}) {
    SCOPED_TRACE(strsignal(signal_number));
    const int process =
        fixture::start_invoice_export(folder.path, {(exchange.path / "faktura.txt").string()});
    ASSERT_TRUE(wait_for_new_file(process, exchange.path, 1)) << "the run never started writing";
    kill(process, signal_number);
    EXPECT_EQ(fixture::wait_for_exit(process), -1);
    EXPECT_EQ(fixture::entry_names(exchange.path), std::vector<std::string>{"faktura.txt"});
    EXPECT_EQ(fixture::read_file(exchange.path / "faktura.txt"), kEarlierInvoice);
  }
}

// Started with hang-ups ignored (nohup), the run keeps ignoring them: a hang-up while
// it writes neither stops it nor takes its temporary file away.
TEST(OutputFile, IgnoredHangUpStaysIgnored) {
  if (fixture::under_valgrind()) GTEST_SKIP() << "signals at moments of a run, not a memory check";
  constexpr int kPositions = 300000;
  fixture::TempFolder folder;
  fixture::TempFolder exchange;
  fixture::write_tables(folder.path, fixture::many_positions(kPositions));
  fixture::RunOptions options;
  options.hangup_ignored = true;
  const fs::path output = exchange.path / "faktura.txt";
  const int process = fixture::start_invoice_export(folder.path, {output.string()}, options);
  // Hang up while the run writes.
  ASSERT_TRUE(wait_for_new_file(process, exchange.path, 0)) << "the run never started writing";
  kill(process, SIGHUP);
  EXPECT_EQ(fixture::wait_for_exit(process), 0);
  EXPECT_EQ(fixture::entry_names(exchange.path), std::vector<std::string>{"faktura.txt"});
  EXPECT_TRUE(
      fixture::read_file(output).ends_with("[Poz" + std::to_string(kPositions) +
                                           "]\r\nNazwa=abc\r\nSymbol=\r\nJedn=\r\nIlosc=  "
                                           "1\r\nCenaNetto=2.0000\r\nVat=0 %\r\nPKWIU=\r\n"));
}

// A signal may come at any moment, the last ones too: after the invoice took the
// output's place the run ends with 0, before that it leaves the earlier file and ends
// by the signal. Half the signals are sent the moment the new invoice appears under the
// output's name, taking turns among all that end a program: those a fault raises and
// the two real-time signals the C library keeps for itself among them. The others come
// at random moments of the run, taking turns among those that other programs send (a
// fault signal there would only test the sanitizer's report).
TEST(OutputFile, StatusSaysWhetherTheInvoiceIsInPlaceWhateverTheMomentOfASignal) {
  if (fixture::under_valgrind()) GTEST_SKIP() << "signals at moments of a run, not a memory check";
  if (fixture::program_is_windows()) GTEST_SKIP() << "signals are Unix";
  fixture::TempFolder folder;
  fixture::TempFolder exchange;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  const fs::path output = exchange.path / "faktura.txt";
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(fixture::run_invoice_export(folder.path, {output.string()}).status, 0);
  const auto run_time = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  // 32 and 33: the real-time signals the C library keeps for itself.
  const int kLateSignals[] = {SIGTERM, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP,
                              SIGSYS,  SIGINT,  SIGHUP, 32,     33};
  const int kSentSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGUSR1, 32, 33};
  std::mt19937 random(15);
  int late_signals = 0;
  int disagreements = 0;
  for (int round = 0; round < 88; ++round) {
    SCOPED_TRACE(round);
    fixture::write_file(output, kEarlierInvoice);
    const FolderWatch watch(exchange.path, IN_MOVED_TO);
    const int process = fixture::start_invoice_export(folder.path, {output.string()});
    int signal_number = kSentSignals[(round / 2) % std::size(kSentSignals)];
    if (round % 2 == 0) {
      for (int waited = 0; waited < 30000; ++waited) {
        const std::vector<std::string> names = watch.next_names(1);
        if (std::find(names.begin(), names.end(), "faktura.txt") != names.end()) {
          ++late_signals;
          signal_number = kLateSignals[(round / 2) % std::size(kLateSignals)];
          break;
        }
        siginfo_t ended{};
        if (waitid(P_PID, static_cast<id_t>(process), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            ended.si_pid != 0) {
          break;
        }
      }
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % (2 * run_time.count())));
    }
    SCOPED_TRACE(signal_number);
    kill(process, signal_number);
    const int status = fixture::wait_for_exit(process);
    const std::string invoice = fixture::read_file(output);
    ASSERT_TRUE(status == 0 || status == -1) << status;
    const bool in_place = invoice == fixture::golden_invoice();
    ASSERT_TRUE(in_place || invoice == kEarlierInvoice) << invoice;
    disagreements += (status == 0) != in_place ? 1 : 0;
    ASSERT_EQ(fixture::entry_names(exchange.path), std::vector<std::string>{"faktura.txt"});
  }
  EXPECT_EQ(disagreements, 0) << "runs whose status and file disagree";
  EXPECT_GT(late_signals, 0);
}

// An importer that keeps linking a file of its own under the output's name and taking
// it away again: the run never writes through the name into that file, and never takes
// the name's coming and going for a missing file.
TEST(OutputFile, ANameThatComesAndGoesIsNeverWrittenThrough) {
  if (fixture::under_valgrind()) GTEST_SKIP() << "a race with another program, not a memory check";
  if (fixture::program_is_windows())
    GTEST_SKIP() << "hard links taken away under a running program are Unix";
  constexpr std::size_t npos = std::string::npos;
  for (const bool tables_complete : {true, false}) {
    SCOPED_TRACE(tables_complete ? "complete tables" : "goods table cut short");
    fixture::TempFolder folder;
    fixture::InvoiceTables tables = fixture::sample_invoice();
    fixture::write_tables(folder.path, tables);
    if (!tables_complete) {
      const std::string goods = fixture::table_bytes(tables.goods);
      fixture::write_file(folder.path / "dtowar.dbf", goods.substr(0, goods.size() - 40));
    }
    fixture::TempFolder exchange;
    const fs::path own_file = exchange.path / "src.txt";
    const fs::path output = exchange.path / "faktura.txt";
    fixture::write_file(own_file, kEarlierInvoice);
    std::atomic<bool> running = true;
    std::thread importer([&] {
      while (running) {
        (void)link(own_file.c_str(), output.c_str());
        (void)unlink(output.c_str());
      }
    });
    int wrong_status = 0;
    std::string last_wrong;
    for (int run = 0; run < 150; ++run) {
      const fixture::RunResult result = fixture::run_invoice_export(folder.path, {output.string()});
      if (result.status != (tables_complete ? 0 : 1) || result.err.find("brak pliku") != npos) {
        ++wrong_status;
        last_wrong = result.err;
      }
    }
    running = false;
    importer.join();
    EXPECT_EQ(wrong_status, 0) << last_wrong;
    EXPECT_EQ(fixture::read_file(own_file), kEarlierInvoice);
    for (const std::string& name : fixture::entry_names(exchange.path)) {
      EXPECT_FALSE(name.ends_with(".tmp")) << name;
    }
  }
}

// The new invoice is private until it has the replaced file's mode: even started with
// a mask that lets anyone read and write new files, the run never holds a file that
// another user may open.
TEST(OutputFile, NewFileIsNeverOpenToOthersBeforeItHasTheOldMode) {
  if (fixture::under_valgrind()) GTEST_SKIP() << "a race with a watcher, not a memory check";
  if (fixture::program_is_windows()) GTEST_SKIP() << "file modes are Unix";
  fixture::TempFolder folder;
  fixture::TempFolder exchange;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  const fs::path output = exchange.path / "faktura.txt";
  fixture::write_file(output, kEarlierInvoice);
  fs::permissions(output, fs::perms::owner_read | fs::perms::owner_write);
  const int exchange_folder = open(exchange.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const FolderWatch watch(exchange.path, IN_CREATE);
  std::atomic<bool> running = true;
  int seen = 0;
  int open_to_others = 0;
  std::thread watcher([&] {
    while (running) {
      for (const std::string& name : watch.next_names(10)) {
        struct stat status {};
        if (fstatat(exchange_folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        ++seen;
        if ((status.st_mode & 077) != 0) ++open_to_others;
      }
    }
  });
  for (int run = 0; run < 100; ++run) {
    EXPECT_EQ(fixture::run_invoice_export(folder.path, {output.string()}, {.umask = 0}).status, 0);
  }
  running = false;
  watcher.join();
  close(exchange_folder);
  EXPECT_EQ(open_to_others, 0) << "of " << seen << " temporary files seen";
  EXPECT_EQ(status_of(output).st_mode & 0777, 0600U);
}

// The replaced file keeps its owner and group where the user may give them: a member
// of the file's group keeps the group, root keeps both. A group the user may not give
// gets none of the old group's permissions: the user's own group is another group.
TEST(OutputFile, ReplacedFileKeepsOwnerAndGroupWhereTheUserMay) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "file owners are Unix";
  if (!fixture::running_as_root()) SKIP_WITHOUT("root, to run as other users");
  constexpr unsigned kShared = 2000;
  struct Case {
    const char* who;
    std::optional<fixture::RunAs> as;
    mode_t mode;
    unsigned want_owner;
    unsigned want_group = kShared;
    mode_t want_mode = mode;
  };
  const Case kCases[] = {
      {"a member of the group", fixture::RunAs{1001, 1001, {kShared}}, 0660, 1001},
      {"root", std::nullopt, 0640, 1003},
      {"the owner, not a member of the group", fixture::RunAs{1003, 1003, {}}, 0640, 1003, 1003,
       0600},
  };
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.who);
    fixture::TempFolder exchange;
    own(exchange.path, 1003, kShared, 0770);
    const fs::path output = exchange.path / "faktura.txt";
    fixture::write_file(output, kEarlierInvoice);
    own(output, 1003, kShared, c.mode);
    const ino_t inode = inode_of(output);
    const fixture::RunResult run =
        fixture::run_invoice_export(folder.path, {output.string()}, {.as = c.as});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fixture::read_file(output), fixture::golden_invoice());
    const struct stat status = status_of(output);
    EXPECT_NE(status.st_ino, inode);  // replaced, not written in place
    EXPECT_EQ(status.st_uid, c.want_owner);
    EXPECT_EQ(status.st_gid, c.want_group);
    EXPECT_EQ(status.st_mode & 07777, c.want_mode);
  }
}

// What a command prints, or "" when it cannot run.
std::string output_of(const std::string& command) {
  std::string printed;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return printed;
  std::array<char, 256> chunk{};
  while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr) printed += chunk.data();
  pclose(pipe);
  return printed;
}

std::string attribute_of(const fs::path& path, const char* name) {
  std::array<char, 64> value{};
  const ssize_t length = getxattr(path.c_str(), name, value.data(), value.size());
  return length < 0 ? "<none>" : std::string(value.data(), static_cast<std::size_t>(length));
}

// The replaced file keeps its access control list and its extended attributes. Where
// the run cannot read them (a user who may write the file but not read it), the new
// file grants the file's group nothing rather than more than the old file did.
TEST(OutputFile, ReplacedFileKeepsItsAccessListAndAttributes) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "POSIX access lists are Unix";
  if (std::system("command -v setfacl getfacl >/dev/null") != 0) {
    SKIP_WITHOUT("setfacl and getfacl (package acl)");
  }
  fixture::TempFolder folder;
  fixture::TempFolder exchange;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  const fs::path output = exchange.path / "faktura.txt";
  fixture::write_file(output, kEarlierInvoice);
  fs::permissions(output, fs::perms::owner_read | fs::perms::owner_write);
  const std::string quoted = "'" + output.string() + "'";
  if (std::system(("setfacl -m u:1005:r " + quoted).c_str()) != 0 ||
      setxattr(output.c_str(), "user.faktura", "12/2026", 7, 0) != 0) {
    GTEST_SKIP() << "this machine's file system keeps no access list or attribute; not tested";
  }
  const std::string getfacl = "getfacl --omit-header --absolute-names " + quoted;
  const std::string list_before = output_of(getfacl);
  ASSERT_NE(list_before.find("user:1005:r--"), std::string::npos) << list_before;

  const fixture::RunResult run = fixture::run_invoice_export(folder.path, {output.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(fixture::read_file(output), fixture::golden_invoice());
  EXPECT_EQ(output_of(getfacl), list_before);
  EXPECT_EQ(attribute_of(output, "user.faktura"), "12/2026");

  if (!fixture::running_as_root()) return;
  // User 1001 may write the file (its list says so) but not read it.
  own(exchange.path, 0, 0, 0777);
  own(output, 1003, 2000, 0600);
  ASSERT_EQ(std::system(("setfacl -m u:1001:w " + quoted).c_str()), 0);
  const fixture::RunResult writer = fixture::run_invoice_export(
      folder.path, {output.string()}, {.as = fixture::RunAs{1001, 1001, {}}});
  EXPECT_EQ(writer.status, 0) << writer.err;
  const std::string list_after = output_of(getfacl);
  EXPECT_NE(list_after.find("group::---"), std::string::npos) << list_after;
}

// A file the user may not write is refused, as opening it for writing would be, and
// stays as it was; root may write any, as it always could.
TEST(OutputFile, FileTheUserMayNotWriteIsRefused) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "file modes are Unix";
  if (!fixture::running_as_root()) SKIP_WITHOUT("root, to run as other users");
  struct Case {
    const char* what;
    unsigned owner;
    mode_t mode;
    bool unprivileged;
  };
  const Case kCases[] = {
      {"read-only file of the user", fixture::kNobody, 0444, true},
      {"root's file in a folder the user may write", 0, 0644, true},
      {"read-only file, run by root", 0, 0444, false},
  };
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    fixture::TempFolder exchange;
    own(exchange.path, 0, 0, 0777);
    const fs::path output = exchange.path / "faktura.txt";
    fixture::write_file(output, kEarlierInvoice);
    own(output, c.owner, c.owner, c.mode);
    const fixture::RunResult run = fixture::run_invoice_export(folder.path, {output.string()},
                                                               {.unprivileged = c.unprivileged});
    if (c.unprivileged) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "Niemozliwe otwarcie " + output.string() + "\r\n");
      EXPECT_EQ(run.err, fixture::error_lines("Niemozliwe otwarcie " + output.string() +
                                              ": brak uprawnien\n"));
      EXPECT_EQ(fixture::read_file(output), kEarlierInvoice);
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(fixture::read_file(output), fixture::golden_invoice());
    }
    EXPECT_EQ(status_of(output).st_mode & 07777, c.mode);
    EXPECT_EQ(fixture::entry_names(exchange.path), std::vector<std::string>{"faktura.txt"});
  }
}

// A file that a rename cannot replace is written in place, as any program writes it: a
// file mounted over the output's name (as containers bind files). (Another user's file
// in a shared folder with the sticky bit is refused: see
// StrangersLinksAndFilesInASharedStickyFolderAreRefused.)
TEST(OutputFile, FilesARenameCannotReplaceAreWrittenInPlace) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "mounts are Unix";
  if (!fixture::running_as_root()) SKIP_WITHOUT("root, for mounts");
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());

  fixture::TempFolder exchange;
  const fs::path bound = exchange.path / "bound.txt";
  const fs::path output = exchange.path / "faktura.txt";
  fixture::write_file(bound, kEarlierInvoice);
  fixture::write_file(output, "");
  if (mount(bound.c_str(), output.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "this machine allows no bind mount; not tested";
  }
  const fixture::RunResult mounted = fixture::run_invoice_export(folder.path, {output.string()});
  umount(output.c_str());
  EXPECT_EQ(mounted.status, 0) << mounted.err;
  EXPECT_EQ(fixture::read_file(bound), fixture::golden_invoice());
  EXPECT_EQ(fixture::entry_names(exchange.path),
            (std::vector<std::string>{"bound.txt", "faktura.txt"}));
}

// A copy of the link link under the name spare: a new link to where it leads, owned by
// whoever makes it.
int link_or_copy_link(const std::string& link, const std::string& spare) {
  std::array<char, 4096> target{};
  const ssize_t length = readlink(link.c_str(), target.data(), target.size() - 1);
  if (length < 0) return -1;
  return symlink(target.data(), spare.c_str());
}
// Runs a command as the user nobody, in the background, until stop() (a swapper of
// names in a shared folder, say).
struct AsNobody {
  explicit AsNobody(void (*loop)(const fs::path&), const fs::path& folder)
      : nobody(fixture::nobody()), process(fork()) {
    if (process == 0) {
      if (!fixture::become(nobody)) _exit(127);
      loop(folder);
      _exit(0);
    }
  }
  ~AsNobody() { stop(); }
  AsNobody(const AsNobody&) = delete;
  AsNobody& operator=(const AsNobody&) = delete;
  void stop() {
    if (process <= 0) return;
    kill(process, SIGKILL);
    (void)fixture::wait_for_exit(process);
    process = -1;
  }
  fixture::RunAs nobody;
  int process;
};

// In a folder that anyone may write and that has the sticky bit, as /tmp has, the
// system protects users from each other: it follows a link only for the link's owner
// (or when the folder's owner owns it), and refuses to open a stranger's file for
// writing as a shell's > would (root is no exception). The run keeps those rules
// wherever it walks to the output by hand.
TEST(OutputFile, StrangersLinksAndFilesInASharedStickyFolderAreRefused) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "the sticky bit is Unix";
  if (!fixture::running_as_root()) SKIP_WITHOUT("root, to run as other users");
  struct Case {
    const char* what;
    bool link;       // out.txt a link to secret/root.txt, else a file
    unsigned owner;  // of out.txt
    bool as_nobody;  // the run's user; else root
    bool written;    // what the run does: writes the invoice, or is refused
  };
  constexpr unsigned kOther = 1003;
  const Case kCases[] = {
      {"nobody's link, run by root", true, fixture::kNobody, false, false},
      {"nobody's file, run by root", false, fixture::kNobody, false, false},
      {"another user's file, run by nobody", false, kOther, true, false},
      {"root's own link, run by root", true, 0, false, true},
      {"nobody's own file, run by nobody", false, fixture::kNobody, true, true},
  };
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    fixture::TempFolder shared;
    own(shared.path, 0, 0, 01777);
    fixture::TempFolder secret;
    own(secret.path, 0, 0, c.link ? 0700 : 0755);
    const fs::path root_file = secret.path / "root.txt";
    fixture::write_file(root_file, kEarlierInvoice);
    own(root_file, 0, 0, 0600);
    const fs::path output = shared.path / "out.txt";
    if (c.link) {
      fs::create_symlink(root_file, output);
      ASSERT_EQ(lchown(output.c_str(), c.owner, c.owner), 0);
    } else {
      fixture::write_file(output, kEarlierInvoice);
      own(output, c.owner, c.owner, 0666);
    }
    const fixture::RunResult run =
        fixture::run_invoice_export(folder.path, {output.string()}, {.unprivileged = c.as_nobody});
    const fs::path written = c.link ? root_file : output;
    if (c.written) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(fixture::read_file(written), fixture::golden_invoice());
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "Niemozliwe otwarcie " + output.string() + ": brak uprawnien\n");
      EXPECT_EQ(fixture::read_file(written), kEarlierInvoice);
      EXPECT_EQ(status_of(output).st_uid, c.owner);
    }
    EXPECT_EQ(fixture::read_file(root_file),
              c.link && c.written ? fixture::golden_invoice() : kEarlierInvoice);
    EXPECT_EQ(fixture::entry_names(shared.path), std::vector<std::string>{"out.txt"});
  }
}

// The same rule holds for every link on the path, whatever it leads to: in a shared
// sticky folder, where the system's own protections may be off, a stranger's link
// leads root's run neither onto a device, nor into a FIFO the stranger reads, nor into
// a folder of root's; and a stranger's FIFO under the output's name is refused as the
// system refuses to open it. Root's own link to a folder is followed.
TEST(OutputFile, StrangersLinksLeadNowhereWhateverTheyLeadTo) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "the sticky bit is Unix";
  if (!fixture::running_as_root()) SKIP_WITHOUT("root, to run as other users");
  struct Case {
    const char* what;
    const char* output;  // in the shared folder
    unsigned owner;      // of the link (or FIFO) the output names
    bool written;
  };
  const Case kCases[] = {
      {"nobody's link to a device", "dev.txt", fixture::kNobody, false},
      {"nobody's link to nobody's FIFO", "fifo.txt", fixture::kNobody, false},
      {"nobody's link to root's folder, on the way", "dirlink/planted.txt", fixture::kNobody,
       false},
      {"nobody's FIFO under the output's name", "potok.txt", fixture::kNobody, false},
      {"root's own link to root's folder, on the way", "dirlink/planted.txt", 0, true},
  };
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    fixture::TempFolder shared;
    own(shared.path, 0, 0, 01777);
    fixture::TempFolder secret;  // root's own folder
    own(secret.path, 0, 0, 0700);
    // A device that takes whatever is written (as /dev/null does), two FIFOs of nobody's
    // with their readers waiting, and links to them and to root's folder.
    ASSERT_EQ(mknod((secret.path / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    std::vector<int> readers;
    for (const char* name : {"nobody-fifo", "potok.txt"}) {
      const fs::path fifo = shared.path / name;
      ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
      ASSERT_EQ(lchown(fifo.c_str(), c.owner, c.owner), 0);
      readers.push_back(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
      ASSERT_GE(readers.back(), 0);
    }
    fs::create_symlink(secret.path / "null", shared.path / "dev.txt");
    fs::create_symlink(shared.path / "nobody-fifo", shared.path / "fifo.txt");
    fs::create_symlink(secret.path, shared.path / "dirlink");
    for (const char* name : {"dev.txt", "fifo.txt", "dirlink"}) {
      ASSERT_EQ(lchown((shared.path / name).c_str(), c.owner, c.owner), 0);
    }
    const std::string output = (shared.path / c.output).string();
    const fixture::RunResult run = fixture::run_invoice_export(folder.path, {output});
    for (const int reader : readers) {
      std::array<char, 256> received{};
      EXPECT_LE(read(reader, received.data(), received.size()), 0) << "a FIFO got the invoice";
      close(reader);
    }
    if (c.written) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(fixture::read_file(secret.path / "planted.txt"), fixture::golden_invoice());
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "Niemozliwe otwarcie " + output + ": brak uprawnien\n");
      EXPECT_EQ(fixture::entry_names(secret.path), std::vector<std::string>{"null"});
    }
  }
}

// An output written in place, or to standard output, waits for the commit in a file on
// a disk (TMPDIR, else /var/tmp), never in memory: an invoice of any size then costs a
// few MiB of memory. A full disk there fails the run and says where.
TEST(OutputFile, WhatWaitsForTheCommitLiesOnADisk) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "TMPDIR and tmpfs are Unix";
  fixture::TempFolder folder;
  SmallDisk disk(folder.path / "disk");
  if (!disk.mounted && !fixture::running_as_root()) SKIP_WITHOUT("root, to mount a 64 KiB tmpfs");
  if (!disk.mounted) GTEST_SKIP() << "this machine allows no tmpfs mount; not tested";
  fixture::write_tables(folder.path, fixture::many_positions(2000));  // about 190 KB
  const fixture::RunResult run = fixture::run_invoice_export(
      folder.path, {"-"}, {.environment = {"TMPDIR=" + disk.path.string()}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.ends_with("Blad zapisu -: brak miejsca na dysku (plik roboczy w " +
                                disk.path.string() + ")\n"))
      << run.err;
  EXPECT_EQ(fixture::entry_names(disk.path), std::vector<std::string>{});
  // With room there, the invoice is written whole and nothing stays behind.
  fixture::TempFolder scratch;
  const fixture::RunResult roomy = fixture::run_invoice_export(
      folder.path, {"-"}, {.environment = {"TMPDIR=" + scratch.path.string()}});
  EXPECT_EQ(roomy.status, 0) << roomy.err;
  EXPECT_EQ(std::count(roomy.out.begin(), roomy.out.end(), '['), 2001);
  EXPECT_EQ(fixture::entry_names(scratch.path), std::vector<std::string>{});
}

// A file written in place that another program keeps locked is waited for two seconds,
// as a table the sales program holds is, then left as it was.
TEST(OutputFile, AnotherProgramsLockIsWaitedForTwoSeconds) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "folder modes and fcntl locks are Unix";
  if (!fixture::running_as_root()) SKIP_WITHOUT("root, to run as another user");
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  fixture::TempFolder exchange;  // root's, where the user nobody may add no file
  own(exchange.path, 0, 0, 0755);
  const fs::path output = exchange.path / "faktura.txt";
  fixture::write_file(output, kEarlierInvoice);
  own(output, 0, 0, 0666);
  const int holder = open(output.c_str(), O_RDWR | O_CLOEXEC);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &whole), 0);
  const int process =
      fixture::start_invoice_export(folder.path, {output.string()}, {.unprivileged = true});
  const std::optional<int> status = exit_within(process, 30);
  close(holder);
  ASSERT_TRUE(status.has_value()) << "the run waited for the lock for ever";
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(fixture::read_file(output), kEarlierInvoice);
  const fixture::RunResult run =
      fixture::run_invoice_export(folder.path, {output.string()}, {.unprivileged = true});
  EXPECT_EQ(run.status, 0) << run.err;
}

// Runs that share one open file as their standard output, as ( a & b ) > file makes
// them, take their turns too: each locks the file through an open file of its own, so
// that the lock another run holds, on the open file both share, keeps this one
// waiting. Here the test holds that lock for half a second, as another run writing
// its invoice would.
TEST(OutputFile, RunsSharingOneStandardOutputTakeTurns) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "shared descriptors are Unix";
  if (fixture::under_valgrind()) GTEST_SKIP() << "a matter of timing, not a memory check";
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  fixture::TempFolder exchange;
  const fs::path output = exchange.path / "faktury.txt";
  for (const bool appending : {false, true}) {
    SCOPED_TRACE(appending ? ">>" : ">");
    const int shared =
        open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (appending ? O_APPEND : 0),
             0644);
    ASSERT_GE(shared, 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(shared, F_OFD_SETLK, &whole), 0);
    const int process =
        fixture::start_invoice_export(folder.path, {"-"}, {.stdout_descriptor = shared});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(fs::file_size(output), 0U) << "the run wrote while another held the file";
    whole.l_type = F_UNLCK;
    ASSERT_EQ(fcntl(shared, F_OFD_SETLK, &whole), 0);
    close(shared);
    EXPECT_EQ(fixture::wait_for_exit(process), 0);
    EXPECT_EQ(fixture::read_file(output), fixture::golden_invoice());
  }
}

// In a folder that keeps every name given in it (append-only, chattr +a), a temporary
// name could never be taken away: an existing file there is written in place, a new one
// takes its name only once whole, and nothing else is ever left.
TEST(OutputFile, AnAppendOnlyFolderGetsNoTemporaryName) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "chattr is Linux";
  if (!fixture::running_as_root()) SKIP_WITHOUT("root, to make a folder append-only");
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  fixture::TempFolder exchange;
  const fs::path output = exchange.path / "faktura.txt";
  fixture::write_file(output, kEarlierInvoice);
  const ino_t inode = inode_of(output);
  const std::string quoted = "'" + exchange.path.string() + "'";
  if (std::system(("chattr +a " + quoted + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "this file system keeps no append-only folder; not tested";
  }
  const fixture::RunResult replaced = fixture::run_invoice_export(folder.path, {output.string()});
  const fixture::RunResult created =
      fixture::run_invoice_export(folder.path, {(exchange.path / "nowa.txt").string()});
  const std::vector<std::string> names = fixture::entry_names(exchange.path);
  (void)std::system(("chattr -a " + quoted).c_str());
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(fixture::read_file(output), fixture::golden_invoice());
  EXPECT_EQ(inode_of(output), inode);  // written in place
  EXPECT_EQ(fixture::read_file(exchange.path / "nowa.txt"), fixture::golden_invoice());
  EXPECT_EQ(names, (std::vector<std::string>{"faktura.txt", "nowa.txt"}));
}

// Another user keeps swapping the output's name between a file and a link of its own:
// in a shared sticky folder between its own file and a link to a root-only file, in a
// folder anyone may write between root's file and a link that leads nowhere. Whatever
// a run of root's catches, the root-only file keeps its bytes, and root's invoice has
// the owner and mode of the file the run found (copied from that file, held open,
// never from whatever the name held a moment later): root's, never the link's.
TEST(OutputFile, SwappedLinksNeverLeadRootsInvoiceAstray) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "links and owners are Unix";
  if (fixture::under_valgrind()) GTEST_SKIP() << "a race with another user, not a memory check";
  if (!fixture::running_as_root()) SKIP_WITHOUT("root, to run as other users");
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  for (const bool sticky : {true, false}) {
    SCOPED_TRACE(sticky ? "shared sticky folder" : "folder anyone may write");
    fixture::TempFolder shared;
    own(shared.path, 0, 0, sticky ? 01777 : 0777);
    fixture::TempFolder secret;
    own(secret.path, 0, 0, 0700);
    const fs::path root_only = secret.path / "root.txt";
    fixture::write_file(root_only, kEarlierInvoice);
    own(root_only, 0, 0, 0600);
    const fs::path output = shared.path / "out.txt";
    fixture::write_file(output, kEarlierInvoice);
    if (sticky) {
      own(output, fixture::kNobody, fixture::kNobody, 0666);
    } else {
      own(output, 0, 0, 0600);
    }
    fs::create_symlink(sticky ? root_only : shared.path / "nowhere.txt", shared.path / "link");
    ASSERT_EQ(lchown((shared.path / "link").c_str(), fixture::kNobody, fixture::kNobody), 0);
    AsNobody swapper(
        [](const fs::path& at) {
          const std::string out = (at / "out.txt").string();
          const std::string aside = (at / "aside").string();
          const std::string spare = (at / "spare").string();
          for (;;) {
            // out.txt: the file, then a link for a moment, then the file again.
            (void)link_or_copy_link((at / "link").string(), spare);
            (void)rename(out.c_str(), aside.c_str());
            (void)rename(spare.c_str(), out.c_str());
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            (void)rename(aside.c_str(), out.c_str());
            std::this_thread::sleep_for(std::chrono::microseconds(500));
          }
        },
        shared.path);
    for (int run = 0; run < 60; ++run) {
      const fixture::RunResult result = fixture::run_invoice_export(folder.path, {output.string()});
      EXPECT_TRUE(result.status == 0 || result.status == 1) << result.status;
    }
    swapper.stop();
    EXPECT_EQ(fixture::read_file(root_only), kEarlierInvoice);
    for (const std::string& name : fixture::entry_names(shared.path)) {
      const struct stat status = status_of(shared.path / name);
      if (S_ISLNK(status.st_mode) || fixture::read_file(shared.path / name) == kEarlierInvoice) {
        continue;
      }
      SCOPED_TRACE(name);
      EXPECT_EQ(status.st_uid, 0U);
      EXPECT_EQ(status.st_mode & 0133, 0U) << std::oct << status.st_mode;
    }
  }
}

// However a run ends before its invoice is whole, nothing of it is left under any name:
// killed outright, ended by a signal the C library keeps for itself (32, 33), or with
// its folder made read-only before the invoice could take a name there.
TEST(OutputFile, NothingOfAnUnfinishedRunIsLeftUnderAnyName) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "signals and modes are Unix";
  if (fixture::under_valgrind()) GTEST_SKIP() << "signals at moments of a run, not a memory check";
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::many_positions(1000000));
  struct Case {
    const char* what;
    int signal_number;  // 0: the folder made read-only instead
  };
  const Case kCases[] = {
      {"kill -9", SIGKILL}, {"signal 32", 32}, {"signal 33", 33}, {"folder made read-only", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.signal_number == 0 && !fixture::running_as_root()) continue;
    fixture::TempFolder exchange;
    const fs::path output = exchange.path / "faktura.txt";
    fixture::write_file(output, kEarlierInvoice);
    if (c.signal_number == 0) {
      own(exchange.path, fixture::kNobody, fixture::kNobody, 0755);
      own(output, fixture::kNobody, fixture::kNobody, 0644);
    }
    const int process = fixture::start_invoice_export(folder.path, {output.string()},
                                                      {.unprivileged = c.signal_number == 0});
    ASSERT_TRUE(wait_for_new_file(process, exchange.path, 1)) << "the run never started writing";
    if (c.signal_number == 0) {
      ASSERT_EQ(chmod(exchange.path.c_str(), 0555), 0);
    } else {
      kill(process, c.signal_number);
    }
    const int status = fixture::wait_for_exit(process);
    EXPECT_EQ(fixture::entry_names(exchange.path), std::vector<std::string>{"faktura.txt"});
    // The C library may take its own signals for itself and let the run finish.
    if (status != 0) {
      EXPECT_EQ(fixture::read_file(output), kEarlierInvoice);
    }
    if (c.signal_number == SIGKILL) {
      EXPECT_EQ(status, -1);
    } else if (c.signal_number == 0) {
      EXPECT_EQ(status, 1);
    }
    (void)chmod(exchange.path.c_str(), 0755);
  }
}

// A FIFO whose reader does not read blocks the run's writes: a signal then still ends
// the run, as it ends any program that waits to write.
TEST(OutputFile, AReaderThatDoesNotReadNeverHoldsBackSignals) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "FIFOs and signals are Unix";
  if (fixture::under_valgrind()) GTEST_SKIP() << "signals at moments of a run, not a memory check";
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::many_positions(1500));  // about 130 KB, in one piece
  const fs::path fifo = folder.path / "potok";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int process = fixture::start_invoice_export(folder.path, {"potok"});
  // A full pipe: the run waits in a write.
  int waiting = 0;
  for (int look = 0; look < 30000 && waiting < 65536; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(ioctl(reader, FIONREAD, &waiting), 0);
  }
  ASSERT_GE(waiting, 65536) << "the run never filled the pipe";
  kill(process, SIGTERM);
  const std::optional<int> status = exit_within(process, 10);
  close(reader);
  ASSERT_TRUE(status.has_value()) << "the run held back SIGTERM while it waited to write";
  EXPECT_EQ(*status, -1);
}

// Where the output is written in place, the run empties it only once the whole invoice
// is made and every check has passed: a failure it can foresee leaves the file as it
// was. Only a write that fails while the file is written leaves part, and says so.
TEST(OutputFile, AFileWrittenInPlaceIsEmptiedOnlyForAWholeInvoice) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "folder modes are Unix";
  if (!fixture::running_as_root()) SKIP_WITHOUT("root, to run as another user");
  struct Case {
    const char* what;
    void (*edit)(InvoiceTables&);
    std::vector<std::string> options;
    std::string last_message;
  };
  const Case kCases[] = {
      {"--strict, a zero quantity at position 4000",
       [](InvoiceTables& t) { fixture::set_value(t.positions, "ILOSC", "0", 3999); },
       {"--strict"},
       "), plik <path> bez zmian\n"},
      {"a letter code page 1250 lacks, at position 4000",
       [](InvoiceTables& t) { fixture::set_value(t.goods, "TOWAR", "\xb0", 3999); },
       {"--from-code=cp852", "--to-code=cp1250"},
       "Znak 0xB0 (cp852) w polu TOWAR w pozycji 4000 nie do zapisania w cp1250: cp1250 nie ma "
       "znaku \u2591 (U+2591)\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    fixture::TempFolder folder;
    InvoiceTables tables = fixture::many_positions(5000);
    c.edit(tables);
    fixture::write_tables(folder.path, tables);
    fixture::TempFolder exchange;  // root's, where the user nobody may add no file
    own(exchange.path, 0, 0, 0755);
    const fs::path output = exchange.path / "faktura.txt";
    fixture::write_file(output, kEarlierInvoice);
    own(output, 0, 0, 0666);
    std::vector<std::string> arguments = c.options;
    arguments.push_back(output.string());
    const fixture::RunResult run =
        fixture::run_invoice_export(folder.path, arguments, {.unprivileged = true});
    EXPECT_EQ(run.status, 1);
    std::string last = c.last_message;
    if (const std::size_t at = last.find("<path>"); at != std::string::npos) {
      last.replace(at, 6, output.string());
    }
    EXPECT_TRUE(run.err.ends_with(last)) << run.err;
    EXPECT_EQ(fixture::read_file(output), kEarlierInvoice);
  }

  // A disk that fills up while the file is written: part of the invoice stays.
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::many_positions(2000));  // about 190 KB
  SmallDisk disk(folder.path / "disk");
  if (!disk.mounted) GTEST_SKIP() << "this machine allows no tmpfs mount; not tested";
  fixture::write_file(disk.path / "faktura.txt", kEarlierInvoice);
  own(disk.path, 0, 0, 0755);
  own(disk.path / "faktura.txt", 0, 0, 0666);
  const fixture::RunResult full =
      fixture::run_invoice_export(folder.path, {"disk/faktura.txt"}, {.unprivileged = true});
  EXPECT_EQ(full.status, 1);
  EXPECT_TRUE(full.err.ends_with(
      "\nBlad zapisu disk/faktura.txt: brak miejsca na dysku; plik zapisany tylko czesciowo\n"))
      << full.err;
}

// Runs that write one file in place at once take their turns: the file ends as one
// whole invoice, whichever (each of them is written in several pieces).
TEST(OutputFile, RunsWritingOneFileInPlaceTakeTurns) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "folder modes are Unix";
  if (fixture::under_valgrind()) GTEST_SKIP() << "a race of many runs, not a memory check";
  if (!fixture::running_as_root()) SKIP_WITHOUT("root, to run as another user");
  fixture::TempFolder small;
  fixture::TempFolder large;
  // Two invoices that differ in every section, so that no mix of them is either.
  InvoiceTables small_tables = fixture::many_positions(100000);
  for (auto& record : small_tables.positions.records) record[0] = "2";
  const InvoiceTables large_tables = fixture::many_positions(160000);
  fixture::write_tables(small.path, small_tables);
  fixture::write_tables(large.path, large_tables);
  const std::string small_invoice = *fixture::export_tables(small_tables).invoice;
  const std::string large_invoice = *fixture::export_tables(large_tables).invoice;
  fixture::TempFolder exchange;  // root's, where the user nobody may add no file
  own(exchange.path, 0, 0, 0755);
  const fs::path output = exchange.path / "faktura.txt";
  fixture::write_file(output, kEarlierInvoice);
  own(output, 0, 0, 0666);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::vector<int> processes;
    for (int i = 0; i < 6; ++i) {
      processes.push_back(fixture::start_invoice_export(i % 2 == 0 ? small.path : large.path,
                                                        {output.string()}, {.unprivileged = true}));
    }
    for (const int process : processes) EXPECT_EQ(fixture::wait_for_exit(process), 0);
    const std::string written = fixture::read_file(output);
    EXPECT_TRUE(written == small_invoice || written == large_invoice)
        << written.size() << " bytes, " << std::count(written.begin(), written.end(), '[')
        << " sections";
  }
}

// The process's own descriptors are written as they are, never replaced: /dev/stdout
// appended to a log adds the invoice to the log, whatever path leads to the descriptor,
// and "-" is standard output. With the invoice on standard output, the messages that
// would go there go to standard error, from the run's first line on.
TEST(OutputFile, OwnDescriptorsAreWrittenAsTheyAre) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "/dev/stdout is Unix";
  const std::string earlier = "earlier line\n";
  enum class Tables { all, no_goods, none };
  struct Case {
    std::vector<std::string> arguments;
    bool appending;
    Tables tables;
    int status;
    std::string out;
    std::string err = {};
  };
  const std::string golden = fixture::golden_invoice();
  // With the invoice on standard output, the line of standard output goes to standard
  // error, and ends as its lines do.
  const std::string missing = "Niemozliwe otwarcie dtowar.dbf\n";
  const Case kCases[] = {
      {{"/dev/stdout"}, true, Tables::all, 0, earlier + golden},
      {{"/dev/fd/1"}, true, Tables::all, 0, earlier + golden},
      {{"/dev//stdout"}, true, Tables::all, 0, earlier + golden},
      {{"/dev/fd/./1"}, true, Tables::all, 0, earlier + golden},
      {{"/proc/thread-self/fd/1"}, true, Tables::all, 0, earlier + golden},
      {{"-"}, false, Tables::all, 0, golden},
      {{"-"},
       false,
       Tables::no_goods,
       1,
       "",
       missing + "Niemozliwe otwarcie dtowar.dbf: brak pliku w folderze <folder>\n"},
      {{"/dev/stdout"},
       true,
       Tables::no_goods,
       1,
       earlier,
       missing + "Niemozliwe otwarcie dtowar.dbf: brak pliku w folderze <folder>\n"},
      {{"--no-clobber", "-"},
       false,
       Tables::all,
       1,
       "",
       "Niemozliwe otwarcie -\nNiemozliwe otwarcie -: plik juz istnieje\n"},
      // Failures found before the output is looked at.
      {{"--tables=/nonexistent", "-"},
       false,
       Tables::all,
       1,
       "",
       "Niemozliwe otwarcie /nonexistent\nNiemozliwe otwarcie /nonexistent: brak folderu\n"},
      {{"--tables=/etc/passwd", "-"},
       false,
       Tables::all,
       1,
       "",
       "Niemozliwe otwarcie /etc/passwd\nNiemozliwe otwarcie /etc/passwd: to nie jest folder\n"},
      {{"--to-code=cp1250", "-"},
       false,
       Tables::none,
       1,
       "",
       "Niemozliwe otwarcie dfaktura.dbf\nNiemozliwe otwarcie dfaktura.dbf: brak pliku w "
       "folderze <folder> (tabele z innego folderu: --tables=FOLDER)\n"},
  };
  for (const Case& c : kCases) {
    std::string arguments;
    for (const std::string& argument : c.arguments) arguments += argument + " ";
    SCOPED_TRACE(arguments + (c.tables == Tables::all ? "" : ", tables missing"));
    fixture::TempFolder folder;
    std::vector<std::string> names;
    if (c.tables != Tables::none) {
      fixture::write_tables(folder.path, fixture::sample_invoice());
      names = {"dfaktura.dbf", "dpozycja.dbf", "dtowar.dbf"};
    }
    if (c.tables == Tables::no_goods) {
      fs::remove(folder.path / "dtowar.dbf");
      names.pop_back();
    }
    fixture::RunOptions options;
    if (c.appending) options.stdout_log = earlier;
    const fixture::RunResult run = fixture::run_invoice_export(folder.path, c.arguments, options);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    std::string err = c.err;
    if (const std::size_t at = err.find("<folder>"); at != std::string::npos) {
      err.replace(at, 8, folder.path.string());
    }
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(fixture::entry_names(folder.path), names);
  }
}

// Standard output closed by the caller (>&-) is no place for the invoice, whatever path
// names it: the run fails with the system's reason, as cat or cp would, rather than
// write the invoice nowhere and say it did.
TEST(OutputFile, ClosedStandardOutputIsNoPlaceForTheInvoice) {
  if (fixture::program_is_windows()) GTEST_SKIP() << ">&- is Unix";
  if (fixture::under_valgrind()) GTEST_SKIP() << "valgrind reports on the stream the test closes";
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  for (const char* output : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(output);
    const fixture::RunResult run =
        fixture::run_invoice_export(folder.path, {output}, {.standard_output_closed = true});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Niemozliwe otwarcie " + std::string(output) + "\nNiemozliwe otwarcie " +
                           output + ": Bad file descriptor\n");
  }
}

// Small things of the output path: a name's control bytes show escaped in messages, so
// that no path forges a line; --no-clobber refuses a dangling link as any existing
// name, and creates nothing where it leads; a FIFO that nobody reads does not keep the
// run from finding that a table is missing.
TEST(OutputFile, ControlBytesDanglingLinksAndFifosWithoutReaders) {
  if (fixture::program_is_windows()) GTEST_SKIP() << "links and FIFOs are Unix";
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  const fixture::RunResult forged =
      fixture::run_invoice_export(folder.path, {"nie\nma\r/faktura.txt"});
  EXPECT_EQ(forged.status, 1);
  EXPECT_EQ(forged.out, "Niemozliwe otwarcie nie\\nma\\r/faktura.txt\r\n");
  EXPECT_EQ(forged.err, "Niemozliwe otwarcie nie\\nma\\r/faktura.txt: brak folderu nie\\nma\\r\n");

  fs::create_symlink("brak.txt", folder.path / "out.txt");
  const fixture::RunResult dangling =
      fixture::run_invoice_export(folder.path, {"--no-clobber", "out.txt"});
  EXPECT_EQ(dangling.status, 1);
  EXPECT_EQ(dangling.err, "Niemozliwe otwarcie out.txt: plik juz istnieje\n");
  EXPECT_FALSE(fs::exists(folder.path / "brak.txt"));

  if (fixture::under_valgrind()) return;
  ASSERT_EQ(mkfifo((folder.path / "potok").c_str(), 0644), 0);
  fs::remove(folder.path / "dtowar.dbf");
  const int process = fixture::start_invoice_export(folder.path, {"potok"});
  const std::optional<int> status = exit_within(process, 30);
  ASSERT_TRUE(status.has_value()) << "the run waited for a reader of the FIFO";
  EXPECT_EQ(*status, 1);
}

// A small stack (ulimit -s) is enough: nothing large lives on it.
TEST(OutputFile, RunsOnASmallStack) {
  if (fixture::under_valgrind()) GTEST_SKIP() << "valgrind needs a stack of its own";
  if (fixture::program_is_windows()) GTEST_SKIP() << "ulimit is Unix";
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::many_positions(2000));
  const fixture::RunResult run =
      fixture::run_invoice_export(folder.path, {"faktura.txt"}, {.stack_limit = 264 * 1024});
  EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
