// The process on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/process.hpp"

namespace platform {

void prepare_process() {
  for (int stream = 0; stream <= 2; ++stream) {
    // open takes the lowest free number: the closed stream's own.
    if (fcntl(stream, F_GETFD) < 0 && errno == EBADF) (void)open("/dev/null", O_RDWR);
  }
  (void)std::signal(SIGPIPE, SIG_IGN);
  // A file past the size limit is a failed write, not a killed program.
  (void)std::signal(SIGXFSZ, SIG_IGN);
}

void write_console(Stream stream, std::string_view bytes) {
  const int descriptor = stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO;
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string console_text(Stream /*stream*/, std::string_view text) { return std::string(text); }

std::string_view text_line_end() { return "\n"; }

bool output_and_error_share_terminal() {
  struct stat output {};
  struct stat error {};
  return isatty(STDOUT_FILENO) == 1 && isatty(STDERR_FILENO) == 1 &&
         fstat(STDOUT_FILENO, &output) == 0 && fstat(STDERR_FILENO, &error) == 0 &&
         output.st_rdev == error.st_rdev;
}

Arguments command_line(int argc, char** argv) {
  Arguments arguments;
  for (int i = 0; i < argc; ++i) arguments.values.emplace_back(argv[i]);
  for (const std::string& value : arguments.values) arguments.pointers.push_back(value.c_str());
  arguments.pointers.push_back(nullptr);
  return arguments;
}

bool slash_options() { return false; }

}  // namespace platform
