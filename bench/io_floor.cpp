// The I/O floor of one export: what any program that reads the three tables whole and
// writes an invoice of the same size must pay, with no parsing and no formatting.
// Usage: io_floor OUTPUT BYTES
// In the working folder it reads the three tables to their ends, then writes BYTES
// bytes (whatever the buffer last held) to a new file beside OUTPUT and renames it over
// OUTPUT, as the export puts its invoice in place. Linked statically, as the program
// is, so that both pay the same start-up.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "export/input_table.hpp"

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
  const std::string new_name = output + ".new";
  const int file = open(new_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) return 1;
  for (const char* table : invoice_export::kTableNames) {
    if (!read_whole(table)) return 1;
  }
  if (!write_count(file, count) || close(file) != 0) return 1;
  return std::rename(new_name.c_str(), output.c_str()) == 0 ? 0 : 1;
}
