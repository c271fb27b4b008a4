// Files as the operating system gives them: opening a table for reading, reading it,
// writing the invoice file whole under a temporary name and putting it in place, and
// why any of that failed. One implementation per system (files_posix.cpp,
// files_windows.cpp), chosen by the build; nothing above this layer asks which system
// it runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Why a file operation failed, in the terms the program's messages use. code keeps
// the system's own error number (errno, or GetLastError() on Windows), whose words
// stand in for the problems that have none of their own.
enum class Problem : std::uint8_t {
  none,
  no_such_file,
  no_such_folder,  // a folder on the way to the file is missing (or is not a folder)
  no_permission,
  is_folder,         // a folder where a file was expected
  not_regular_file,  // a FIFO, a device or a socket where a table was expected
  in_use,            // locked or held open by another program
  disk_full,
  pipe_closed,  // the reading end of a pipe went away
  other,
};

struct Error {
  Problem problem = Problem::none;
  int code = 0;
  explicit operator bool() const { return problem != Problem::none; }
};

// The system's own words for an error number, on one line.
std::string system_words(int code);

// A descriptor on POSIX, a HANDLE on Windows; -1 for none on both.
using NativeHandle = std::intptr_t;
constexpr NativeHandle kNoHandle = -1;

void close_handle(NativeHandle handle) noexcept;

// An open file or folder, closed exactly once: when the object goes, or earlier by
// close_file, which reports what the close said.
struct File {
  NativeHandle handle = kNoHandle;

  File() = default;
  explicit File(NativeHandle native) : handle(native) {}
  File(File&& other) noexcept : handle(std::exchange(other.handle, kNoHandle)) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      reset();
      handle = std::exchange(other.handle, kNoHandle);
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { reset(); }

  void reset() noexcept {
    if (handle != kNoHandle) close_handle(std::exchange(handle, kNoHandle));
  }
  explicit operator bool() const { return handle != kNoHandle; }
};

// Closes the file now; a failed close is a failed write for a file being written.
Error close_file(File& file);

// What makes two open files the same file, whatever names reached them: device and
// inode, or volume and file index.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t object = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

FileIdentity identity_of(const File& file);

// Opens an existing regular file for reading, sharing it with programs that have it
// open for writing. Never waits: a folder, FIFO, device or socket is refused with its
// problem.
Error open_for_reading(const char* path, File& file);

struct ReadResult {
  std::size_t count = 0;  // less than asked only at the end of the file or on an error
  Error error;
};

ReadResult read_bytes(const File& file, std::span<char> buffer);

// The names of the entries in the working folder (empty if it cannot be listed).
std::vector<std::string> working_folder_names();

// The invoice file being written. Normally a new temporary file in the target's own
// folder, put in place of the target only when the invoice is complete, so that the
// target holds the earlier file or the whole new one and never anything between.
// Where that cannot work (a device, FIFO or terminal, or a folder where no new file
// may be created) the target itself is written in place.
struct OutputFile {
  File file;                          // what the invoice is written to
  File folder;                        // the folder the target is in (replacing only)
  std::string folder_path;            // that folder's path, where the system needs one
  std::string target_name;            // the target's name in that folder, links followed
  std::string temporary_name;         // the temporary file's name there; empty in place
  bool in_working_folder = false;     // that folder is the working folder
  bool target_exists = false;         // a file stood at the target when the run began
  FileIdentity target;                // and this was it
  bool empty_before_writing = false;  // in place over a regular file: emptied at the
                                      // first write, not before
};

// Follows the path to the file that will receive the invoice and decides how it is
// written, touching nothing but what it must open to decide (a device or FIFO written
// in place is opened here). A path that is a folder, or whose folder is missing, fails.
Error prepare_output(const char* path, OutputFile& output);

// Creates the temporary file (with the permissions of the file it will replace), or,
// where the folder takes no new file, opens the existing target in place.
Error create_output(OutputFile& output);

// Writes all of bytes, or fails.
Error write_bytes(OutputFile& output, std::span<const char> bytes);

// Closes the file and puts the temporary file in place of the target. On failure the
// temporary file is removed and the target is as it was.
Error commit_output(OutputFile& output);

// Closes the file and removes the temporary file; the target is as it was.
void discard_output(OutputFile& output);

}  // namespace platform
