// The I/O floor of one export: what any program that reads the three tables whole and
// writes an invoice of the same size as a careful writer must pay, with no parsing and
// no formatting.
// Usage: io_floor OUTPUT BYTES
// In the working folder it reads the three tables to their ends, then writes BYTES
// bytes (whatever the buffer last held) to a new file beside OUTPUT the way careful
// tools replace a file so that neither a crash nor a power cut loses it: created
// without a name (O_TMPFILE), written, given its mode, synced, given a temporary name,
// renamed over OUTPUT, and its folder synced. Linked statically, as the program is, so
// that both pay the same start-up.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "invoice/table_names.hpp"

namespace {

// One buffer for reading and writing, of the size cat uses between pipes (GNU
// coreutils 9.1): a common choice, neither tuned for small files (fewer pages to
// fault) nor for large ones (fewer calls).
constexpr std::size_t kBufferSize = std::size_t{128} * 1024;
char buffer[kBufferSize];

bool read_whole(const char* name) {
  const int file = open(name, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  ssize_t got = 0;
  do {
    got = read(file, buffer, kBufferSize);
  } while (got > 0);
  return close(file) == 0 && got == 0;
}

bool write_count(int file, unsigned long long count) {
  while (count > 0) {
    const std::size_t size = count < kBufferSize ? count : kBufferSize;
    const ssize_t written = write(file, buffer, size);
    if (written <= 0) return false;
    count -= static_cast<unsigned long long>(written);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: io_floor OUTPUT BYTES\n");
    return 2;
  }
  const std::string output = argv[1];
  const unsigned long long count = std::strtoull(argv[2], nullptr, 10);
  const std::size_t slash = output.find_last_of('/');
  const std::string folder_name = slash == std::string::npos ? "." : output.substr(0, slash);
  const int folder = open(folder_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return 1;
  const int file = openat(folder, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
  if (file < 0) return 1;
  for (const char* table : invoice::kTableNames) {
    if (!read_whole(table)) return 1;
  }
  const std::string new_name = output + ".new";
  const std::string proc_name = "/proc/self/fd/" + std::to_string(file);
  if (!write_count(file, count) || fchmod(file, 0644) != 0 || fsync(file) != 0 ||
      linkat(AT_FDCWD, proc_name.c_str(), AT_FDCWD, new_name.c_str(), AT_SYMLINK_FOLLOW) != 0 ||
      close(file) != 0 || std::rename(new_name.c_str(), output.c_str()) != 0) {
    return 1;
  }
  return fsync(folder) == 0 && close(folder) == 0 ? 0 : 1;
}
