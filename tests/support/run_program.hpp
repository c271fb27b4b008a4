// Runs the invoice-export program in a folder and collects what it did.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "temp_folder.hpp"

namespace fixture {

struct RunResult {
  int status = -1;  // exit status, or -1 if the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// How the program is started, for the cases a caller can arrange.
// A user to run the program as, by number (no account needed): when the tests run as
// root.
struct RunAs {
  unsigned user = 0;
  unsigned group = 0;
  std::vector<unsigned> more_groups;  // supplementary groups
};

struct RunOptions {
  bool standard_streams_closed = false;    // 0, 1 and 2 closed: out and err stay empty
  bool standard_output_closed = false;     // 1 alone closed, as >&- closes it
  bool stdout_to_closed_pipe = false;      // standard output a pipe nobody reads
  bool unprivileged = false;               // as user nobody when the tests run as root, so that
                                           // permissions apply
  bool hangup_ignored = false;             // SIGHUP ignored, as nohup starts a program
  std::optional<RunAs> as = std::nullopt;  // as this user, when the tests run as root
  std::optional<unsigned> umask = std::nullopt;  // the file mode creation mask to start with
  std::optional<std::size_t> stack_limit = std::nullopt;  // bytes, as ulimit -s sets it
  std::optional<std::size_t> data_limit = std::nullopt;   // bytes, as ulimit -d sets it
  std::string program = {};  // another build of the program than the one under test
  // Standard output appends to a log that holds these bytes already, as >> log does;
  // RunResult::out is then the whole log.
  std::optional<std::string> stdout_log = std::nullopt;
  // Standard output is this descriptor of the test's, shared with the run as a shell
  // shares one with the programs of a group ( a & b ) > file.
  std::optional<int> stdout_descriptor = std::nullopt;
  std::vector<std::string> environment = {};  // NAME=value, added to the test's own
  // A command with its options that the program runs under (strace, to make a call
  // fail as a failing disk would), in place of INVOICE_EXPORT_WRAPPER.
  std::vector<std::string> under = {};
};

// Runs the program under test with the given arguments (program name excluded) in
// folder, and waits for it.
RunResult run_invoice_export(const std::filesystem::path& folder,
                             const std::vector<std::string>& arguments,
                             const RunOptions& options = {});

// Runs the program as run_invoice_export does, with standard output and error both on
// one terminal (a pseudo-terminal in raw mode, which passes bytes as they are): out
// holds what the terminal received from either, err stays empty.
RunResult run_on_terminal(const std::filesystem::path& folder,
                          const std::vector<std::string>& arguments);

// Starts the program as run_invoice_export does, with standard output and error
// discarded, and returns at once: the process number, for wait_for_exit.
int start_invoice_export(const std::filesystem::path& folder,
                         const std::vector<std::string>& arguments, const RunOptions& options = {});
// The exit status, or -1 if the program did not exit normally (a signal ended it).
int wait_for_exit(int process);

// True when the program under test is the Windows build (run under Wine): cases
// built on Unix alone (devices, modes, dangling links, the system's own words for an
// error, names that differ only in letter case) do not apply to it.
bool program_is_windows();

// text, whose lines end with LF, as the program under test writes it on standard
// error: its lines end as its system's text does, CR LF for the Windows program.
std::string error_lines(std::string_view text);

// A folder's full name as the program under test names it in its messages: as it is,
// or for the Windows program as Wine gives it (Z: and backslashes).
std::string folder_name_of_program(const std::filesystem::path& folder);

// True when the program under test runs under valgrind: tests of timing, races and
// signals, which would take minutes there and say nothing of memory, skip then.
bool under_valgrind();

// True when the program under test is another build than the export this test program
// holds (the Windows program, or the one valgrind runs): tests that run the export
// inside the test program test nothing of it, and skip.
bool program_is_another_build();

// The user nobody's number, which unprivileged runs take when the tests run as root.
constexpr unsigned kNobody = 65534;

// Takes on as's user, group and supplementary groups, for good, as a child does after
// fork before it runs something as another user; it allocates nothing. False when the
// system refuses.
bool become(const RunAs& as);

// The user nobody, in its own group and no other.
RunAs nobody();

// Whether the tests run as root, which runs as other users and mounts need.
bool running_as_root();

// Whether this is CI's run (CI=true), on a machine set up for every test that the
// machine itself allows: as root, with the test packages installed.
bool in_ci();

}  // namespace fixture

// Skips the test, naming what this machine lacks for it. Under CI=true, where the
// machine is set up to have it, the test fails instead, so that a run that says all
// passed never left it out. For what no setting up can give (a file system without
// access lists, a sandbox that allows no mounts) a plain GTEST_SKIP says so.
#define SKIP_WITHOUT(what)                                                              \
  do {                                                                                  \
    if (fixture::in_ci()) {                                                             \
      FAIL() << "CI=true, but this machine lacks " << (what) << ", which CI must have"; \
    }                                                                                   \
    GTEST_SKIP() << "this machine lacks " << (what) << "; not tested";                  \
  } while (false)
