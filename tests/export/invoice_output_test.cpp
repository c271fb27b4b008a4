// The invoice file whole or not at all: replaced only by a complete invoice, written
// in place where replacing cannot work, safe against concurrent runs and against
// links swapped while a run goes on, and never a table.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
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

ino_t inode_of(const fs::path& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// A file in place of the output keeps its permissions; a link keeps being a link, and
// the file it leads to (made if missing) receives the invoice.
TEST(InvoiceOutput, ReplacesTheFileItselfAndKeepsLinksAndPermissions) {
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
TEST(InvoiceOutput, WritesInPlaceWhereNothingCanBeReplaced) {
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
  EXPECT_EQ(refused.err, "Niemozliwe otwarcie wspolny/nowa.txt: brak uprawnien\r\n");
  EXPECT_EQ(fixture::entry_names(shared), std::vector<std::string>{"faktura.txt"});
  fs::permissions(shared, fs::perms::all);
}

// Runs writing one file at once, a large invoice and a small one: whoever reads the
// file at any moment finds one whole invoice, and every run reports success truly.
TEST(InvoiceOutput, ConcurrentRunsLeaveOneWholeInvoice) {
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
TEST(InvoiceOutput, FilesReplacedAsTheRunStartsAreNeverWrittenInto) {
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
    EXPECT_EQ(fixture::run_invoice_export(folder.path, {output.string()}).status, 0);
  }
  running = false;
  other.join();
  for (const fs::directory_entry& kept : fs::directory_iterator(exchange.path / "kept")) {
    ASSERT_EQ(fixture::read_file(kept.path()), kEarlierInvoice) << kept.path();
  }
}

// Another process keeps turning the output path into a link to a table, and a folder
// on the way into a link to the tables' folder. Whatever it catches, no table changes.
TEST(InvoiceOutput, SwappingLinksNeverReachesATable) {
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
TEST(InvoiceOutput, ClosedPipeIsAWriteFailure) {
  fixture::TempFolder folder;
  fixture::write_tables(folder.path, fixture::sample_invoice());
  const fixture::RunResult run =
      fixture::run_invoice_export(folder.path, {"/dev/stdout"}, {.stdout_to_closed_pipe = true});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Blad zapisu /dev/stdout: odbiorca zamknal potok\r\n");
}

// Started with its standard streams closed, the program must not let the invoice
// file take their numbers: the warning it prints would land in the invoice.
TEST(InvoiceOutput, ClosedStandardStreamsAreNotTakenByFiles) {
  InvoiceTables tables = fixture::sample_invoice();
  fixture::set_value(tables.positions, "ILOSC", "0");  // a warning on standard error
  const fixture::Export expected = fixture::export_tables(tables);
  ASSERT_EQ(expected.run.err, "Zerowa ilosc w pozycji 1\r\n");

  fixture::TempFolder folder;
  fixture::write_tables(folder.path, tables);
  const fixture::RunResult run =
      fixture::run_invoice_export(folder.path, {"faktura.txt"}, {.standard_streams_closed = true});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(fixture::read_file(folder.path / "faktura.txt"), expected.invoice);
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
TEST(InvoiceOutput, FullDiskKeepsTheEarlierInvoice) {
  fixture::TempFolder folder;
  SmallDisk disk(folder.path / "disk");
  if (!disk.mounted) GTEST_SKIP() << "mounting a 64 KiB tmpfs needs root; not tested";
  fixture::write_tables(folder.path, fixture::many_positions(2000));  // about 190 KB
  fixture::write_file(disk.path / "faktura.txt", kEarlierInvoice);
  const fixture::RunResult run = fixture::run_invoice_export(folder.path, {"disk/faktura.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.ends_with("Blad zapisu disk/faktura.txt: brak miejsca na dysku\r\n"))
      << run.err;
  EXPECT_EQ(fixture::read_file(disk.path / "faktura.txt"), kEarlierInvoice);
  EXPECT_EQ(fixture::entry_names(disk.path), std::vector<std::string>{"faktura.txt"});
}

// Interrupted while writing (Ctrl+C, kill), the run takes its temporary file with it.
TEST(InvoiceOutput, InterruptedRunLeavesNothingBehind) {
  fixture::TempFolder folder;
  fixture::TempFolder exchange;
  fixture::write_tables(folder.path, fixture::many_positions(1000000));
  fixture::write_file(exchange.path / "faktura.txt", kEarlierInvoice);
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    const int process =
        fixture::start_invoice_export(folder.path, {(exchange.path / "faktura.txt").string()});
    // Wait for the temporary file, then interrupt the run while it writes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fixture::entry_names(exchange.path).size() < 2 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(fixture::entry_names(exchange.path).size(), 2U) << "the run never started writing";
    kill(process, signal_number);
    EXPECT_EQ(fixture::wait_for_exit(process), -1);
    EXPECT_EQ(fixture::entry_names(exchange.path), std::vector<std::string>{"faktura.txt"});
    EXPECT_EQ(fixture::read_file(exchange.path / "faktura.txt"), kEarlierInvoice);
  }
}

// Started with hang-ups ignored (nohup), the run keeps ignoring them: a hang-up while
// it writes neither stops it nor takes its temporary file away.
TEST(InvoiceOutput, IgnoredHangUpStaysIgnored) {
  constexpr int kPositions = 300000;
  fixture::TempFolder folder;
  fixture::TempFolder exchange;
  fixture::write_tables(folder.path, fixture::many_positions(kPositions));
  fixture::RunOptions options;
  options.hangup_ignored = true;
  const fs::path output = exchange.path / "faktura.txt";
  const int process = fixture::start_invoice_export(folder.path, {output.string()}, options);
  // Wait for the temporary file, then hang up while the run writes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (fixture::entry_names(exchange.path).empty() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  kill(process, SIGHUP);
  EXPECT_EQ(fixture::wait_for_exit(process), 0);
  EXPECT_EQ(fixture::entry_names(exchange.path), std::vector<std::string>{"faktura.txt"});
  EXPECT_TRUE(
      fixture::read_file(output).ends_with("[Poz" + std::to_string(kPositions) +
                                           "]\r\nNazwa=abc\r\nSymbol=\r\nJedn=\r\nIlosc=  "
                                           "1\r\nCenaNetto=2.0000\r\nVat=0 %\r\nPKWIU=\r\n"));
}

}  // namespace
