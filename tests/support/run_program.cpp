// Runs the invoice-export program in a folder and collects what it did.
#include "run_program.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "table_builder.hpp"

namespace fixture {

namespace {

// A copy of program that the user nobody can run, made once per test process. The build
// may lie where nobody cannot reach it: a clone in root's home, which is mode 0700.
const std::string& program_for_nobody(const std::string& program) {
  static const TempFolder folder;
  static const std::string copy = [&] {
    namespace fs = std::filesystem;
    const fs::perms anyone_runs = fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec;
    const fs::path target = folder.path / fs::path(program).filename();
    fs::permissions(folder.path, anyone_runs);
    fs::copy_file(program, target);
    fs::permissions(target, anyone_runs);
    return target.string();
  }();
  return copy;
}

// The command line: the program under test, under its wrapper if any.
// INVOICE_EXPORT_PROGRAM in the environment names another build of the program, and
// INVOICE_EXPORT_WRAPPER a command (with its options, split at spaces) to run it under;
// a program named in the options runs as it is.
std::vector<std::string> command_line(const std::vector<std::string>& arguments,
                                      const RunOptions& options = {}) {
  std::vector<std::string> argv_strings = options.under;
  const char* wrapper = std::getenv("INVOICE_EXPORT_WRAPPER");
  if (wrapper != nullptr && options.program.empty() && options.under.empty()) {
    std::istringstream words(wrapper);
    for (std::string word; words >> word;) argv_strings.push_back(word);
  }
  const char* program_override = std::getenv("INVOICE_EXPORT_PROGRAM");
  const std::string program = !options.program.empty()      ? options.program
                              : program_override != nullptr ? program_override
                                                            : INVOICE_EXPORT_PROGRAM;
  const bool as_other_user = (options.unprivileged || options.as) && geteuid() == 0;
  argv_strings.push_back(as_other_user ? program_for_nobody(program) : program);
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  return argv_strings;
}

// argv for execv, pointing into the strings.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> argv;
  for (std::string& argument : strings) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

// The environment of the run: the test's own, with options.environment added.
std::vector<std::string> environment_of(const RunOptions& options) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  entries.insert(entries.end(), options.environment.begin(), options.environment.end());
  return entries;
}

// In the child: points standard output and error at the files, sets up what options
// ask for, enters folder and runs the command with envp; never returns. Only calls
// that are safe after fork in a process with other threads (no allocation).
[[noreturn]] void exec_in_child(const char* folder, char* const* argv, char* const* envp,
                                const char* out_path, const char* err_path,
                                const RunOptions& options, const RunAs& unprivileged) {
  const int out =
      open(out_path, O_WRONLY | O_CREAT | (options.stdout_log ? O_APPEND : O_TRUNC), 0666);
  const int err = open(err_path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder) != 0) {
    _exit(127);
  }
  close(out);
  close(err);
  if (options.stdout_descriptor && dup2(*options.stdout_descriptor, 1) < 0) _exit(127);
  if (options.stdout_to_closed_pipe) {
    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[1], 1) < 0) _exit(127);
    close(ends[0]);
    close(ends[1]);
  }
  if (options.unprivileged && geteuid() == 0 && !become(unprivileged)) _exit(127);
  if (options.as && geteuid() == 0 && !become(*options.as)) _exit(127);
  if (options.umask) (void)umask(static_cast<mode_t>(*options.umask));
  if (options.stack_limit) {
    const rlimit stack{*options.stack_limit, *options.stack_limit};
    if (setrlimit(RLIMIT_STACK, &stack) != 0) _exit(127);
  }
  if (options.data_limit) {
    const rlimit data{*options.data_limit, *options.data_limit};
    if (setrlimit(RLIMIT_DATA, &data) != 0) _exit(127);
  }
  // Signals that dump core (QUIT, XCPU) leave no core file behind.
  const rlimit no_core{0, 0};
  (void)setrlimit(RLIMIT_CORE, &no_core);
  if (options.hangup_ignored) (void)signal(SIGHUP, SIG_IGN);
  if (options.standard_streams_closed) {
    close(0);
    close(1);
    close(2);
  }
  if (options.standard_output_closed) close(1);
  execve(argv[0], argv, envp);
  _exit(127);
}

}  // namespace

bool running_as_root() { return geteuid() == 0; }

bool become(const RunAs& as) {
  return setgroups(as.more_groups.size(), as.more_groups.data()) == 0 && setgid(as.group) == 0 &&
         setuid(as.user) == 0;
}

RunAs nobody() { return {kNobody, kNobody, {}}; }

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

bool under_valgrind() {
  const char* wrapper = std::getenv("INVOICE_EXPORT_WRAPPER");
  return wrapper != nullptr && std::string_view(wrapper).find("valgrind") != std::string_view::npos;
}

bool program_is_another_build() { return std::getenv("INVOICE_EXPORT_PROGRAM") != nullptr; }

bool program_is_windows() {
  const char* program = std::getenv("INVOICE_EXPORT_PROGRAM");
  return program != nullptr && std::string_view(program).ends_with(".exe");
}

std::string folder_name_of_program(const std::filesystem::path& folder) {
  if (!program_is_windows()) return folder.string();
  std::string name = "Z:" + folder.string();
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

std::string error_lines(std::string_view text) {
  if (!program_is_windows()) return std::string(text);
  std::string lines;
  for (const char c : text) lines += c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
  return lines;
}

RunResult run_invoice_export(const std::filesystem::path& folder,
                             const std::vector<std::string>& arguments, const RunOptions& options) {
  TempFolder capture;
  const std::string out_path = (capture.path / "stdout").string();
  const std::string err_path = (capture.path / "stderr").string();
  std::vector<std::string> argv_strings = command_line(arguments, options);
  const std::vector<char*> argv = pointers_to(argv_strings);
  std::vector<std::string> environment = environment_of(options);
  const std::vector<char*> envp = pointers_to(environment);
  if (options.stdout_log) write_file(out_path, *options.stdout_log);
  const RunAs unprivileged = nobody();

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    exec_in_child(folder.c_str(), argv.data(), envp.data(), out_path.c_str(), err_path.c_str(),
                  options, unprivileged);
  }

  RunResult result;
  result.status = wait_for_exit(child);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

RunResult run_on_terminal(const std::filesystem::path& folder,
                          const std::vector<std::string>& arguments) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  const std::string side = ptsname(terminal);
  // Raw: the terminal passes LF as LF, not as CR LF.
  const int opened = open(side.c_str(), O_RDWR | O_NOCTTY);
  termios mode{};
  if (opened < 0 || tcgetattr(opened, &mode) != 0) throw std::runtime_error("terminal side");
  cfmakeraw(&mode);
  tcsetattr(opened, TCSANOW, &mode);
  std::vector<std::string> argv_strings = command_line(arguments);
  const std::vector<char*> argv = pointers_to(argv_strings);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (dup2(opened, 1) < 0 || dup2(opened, 2) < 0 || chdir(folder.c_str()) != 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(opened);
  RunResult result;
  result.status = wait_for_exit(child);
  // With the program gone, the terminal gives what it holds, then EIO.
  char buffer[4096];
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    result.out.append(buffer, static_cast<std::size_t>(got));
  }
  close(terminal);
  return result;
}

int start_invoice_export(const std::filesystem::path& folder,
                         const std::vector<std::string>& arguments, const RunOptions& options) {
  std::vector<std::string> argv_strings = command_line(arguments, options);
  const std::vector<char*> argv = pointers_to(argv_strings);
  std::vector<std::string> environment = environment_of(options);
  const std::vector<char*> envp = pointers_to(environment);
  const RunAs unprivileged = nobody();
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    exec_in_child(folder.c_str(), argv.data(), envp.data(), "/dev/null", "/dev/null", options,
                  unprivileged);
  }
  return child;
}

int wait_for_exit(int process) {
  int wait_status = 0;
  if (waitpid(process, &wait_status, 0) != process) throw std::runtime_error("waitpid failed");
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

}  // namespace fixture
