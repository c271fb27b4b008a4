// Runs the invoice-export program in a folder and collects what it did.
#include "run_program.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "table_builder.hpp"

namespace fixture {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "invoice-export-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> entry_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// The command line: the program under test, under its wrapper if any.
// INVOICE_EXPORT_PROGRAM in the environment names another build of the program, and
// INVOICE_EXPORT_WRAPPER a command (with its options, split at spaces) to run it under.
std::vector<std::string> command_line(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv_strings;
  if (const char* wrapper = std::getenv("INVOICE_EXPORT_WRAPPER")) {
    std::istringstream words(wrapper);
    for (std::string word; words >> word;) argv_strings.push_back(word);
  }
  const char* program = std::getenv("INVOICE_EXPORT_PROGRAM");
  argv_strings.push_back(program != nullptr ? program : INVOICE_EXPORT_PROGRAM);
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

// In the child: points standard output and error at the files, sets up what options
// ask for, enters folder and runs the command; never returns. Only calls that are
// safe after fork in a process with other threads (no allocation).
[[noreturn]] void exec_in_child(const char* folder, char* const* argv, const char* out_path,
                                const char* err_path, const RunOptions& options) {
  const int out = open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  const int err = open(err_path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder) != 0) {
    _exit(127);
  }
  close(out);
  close(err);
  if (options.stdout_to_closed_pipe) {
    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[1], 1) < 0) _exit(127);
    close(ends[0]);
    close(ends[1]);
  }
  if (options.unprivileged && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
    _exit(127);
  }
  if (options.hangup_ignored) (void)signal(SIGHUP, SIG_IGN);
  if (options.standard_streams_closed) {
    close(0);
    close(1);
    close(2);
  }
  execv(argv[0], argv);
  _exit(127);
}

}  // namespace

RunResult run_invoice_export(const std::filesystem::path& folder,
                             const std::vector<std::string>& arguments, const RunOptions& options) {
  TempFolder capture;
  const std::string out_path = (capture.path / "stdout").string();
  const std::string err_path = (capture.path / "stderr").string();
  std::vector<std::string> argv_strings = command_line(arguments);
  const std::vector<char*> argv = pointers_to(argv_strings);

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    exec_in_child(folder.c_str(), argv.data(), out_path.c_str(), err_path.c_str(), options);
  }

  RunResult result;
  result.status = wait_for_exit(child);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

int start_invoice_export(const std::filesystem::path& folder,
                         const std::vector<std::string>& arguments, const RunOptions& options) {
  std::vector<std::string> argv_strings = command_line(arguments);
  const std::vector<char*> argv = pointers_to(argv_strings);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) exec_in_child(folder.c_str(), argv.data(), "/dev/null", "/dev/null", options);
  return child;
}

int wait_for_exit(int process) {
  int wait_status = 0;
  if (waitpid(process, &wait_status, 0) != process) throw std::runtime_error("waitpid failed");
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

}  // namespace fixture
