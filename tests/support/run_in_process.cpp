// Runs the export inside the test process, for loops over many inputs and for
// checking that a run leaves no file descriptor open.
#include "run_in_process.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>

#include "export/export_run.hpp"
#include "table_builder.hpp"

namespace fixture {
namespace {

// The count also includes the descriptor the directory iterator opens while reading. It adds the
// same amount to both counts taken around a run, so it cancels out.
int count_open_descriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// Points descriptor at a file for as long as the object lives.
struct Redirect {
  // The copy kept in saved lets the destructor put the original back. The opened file is closed
  // once dup2 has pointed descriptor at it.
  Redirect(int descriptor, const std::filesystem::path& path) : descriptor(descriptor) {
    saved = dup(descriptor);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (saved < 0 || file < 0 || dup2(file, descriptor) < 0) throw std::runtime_error("redirect");
    close(file);
  }
  ~Redirect() {
    dup2(saved, descriptor);
    close(saved);
  }
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;
  int descriptor;
  int saved;
};

}  // namespace

// Both streams are flushed before redirecting, so earlier test output stays out of the capture
// files, and flushed again before restoring, so the run's output lands in them. The descriptor
// count is taken after the redirects, so their descriptors appear in both counts. The signal mask
// is restored so that any mask the run sets does not reach later tests. The argument count leaves
// out the terminating null. The captures are read only after the block ends and the descriptors
// are restored.
InProcessRun run_in_process(const std::filesystem::path& folder,
                            const std::vector<std::string>& arguments) {
  TempFolder capture;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::vector<const char*> argv{"invoice-export"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);

  InProcessRun run;
  std::fflush(stdout);
  std::fflush(stderr);
  {
    const Redirect out(1, capture.path / "stdout");
    const Redirect err(2, capture.path / "stderr");
    std::filesystem::current_path(folder);
    const int before = count_open_descriptors();
    sigset_t signals;
    sigprocmask(SIG_SETMASK, nullptr, &signals);
    run.result.status = invoice_export::export_run(static_cast<int>(argv.size()) - 1, argv.data());
    sigprocmask(SIG_SETMASK, &signals, nullptr);
    run.descriptors_left_open = count_open_descriptors() - before;
    std::fflush(stdout);
    std::fflush(stderr);
    std::filesystem::current_path(previous);
  }
  run.result.out = read_file(capture.path / "stdout");
  run.result.err = read_file(capture.path / "stderr");
  return run;
}

}  // namespace fixture
