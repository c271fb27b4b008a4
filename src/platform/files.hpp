// Files as the operating system gives them: reading a table, and the few steps from
// which the invoice file is put in place (open a folder, look at a name in it, create
// a new file there, give it what the old file had, rename it over, remove it), with
// why any of them failed. One implementation per system (files_posix.cpp,
// files_windows.cpp), chosen by the build; the rules that combine the steps live
// above this layer, and nothing there asks which system it runs on.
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
  pipe_closed,     // the reading end of a pipe went away
  already_exists,  // a new file was to be created under a name that is taken
  other,
};

struct Error {
  Problem problem = Problem::none;
  int code = 0;
  explicit operator bool() const { return problem != Problem::none; }
  friend bool operator==(const Error&, const Error&) = default;
};

// The system's own words for an error number, on one line.
std::string system_words(int code);

// The error of a chain of links that does not end, in the system's terms.
Error too_many_links();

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

// The names of the entries in the folder at path (empty if it cannot be listed).
std::vector<std::string> folder_names(const std::string& path);

// Writes all of bytes, or fails.
Error write_bytes(const File& file, std::span<const char> bytes);

// Cuts the file to length 0 and writes from its start.
Error empty_file(const File& file);

// A folder held open, so that renaming folders or swapping links on the way to it
// cannot move what is done in it afterwards. path is its name as the system needs it
// where names rather than the open folder are used (Windows).
struct Folder {
  File file;
  std::string path;
};

// The folder part and the last name of path as the system reads it ("." for a path
// without a folder part). A path that ends in a separator has no last name: the
// folder it names is missing or is not a folder.
Error split_path(const std::string& path, std::string& folder, std::string& name);

// Opens the folder at path, relative to base (the working folder when base is null),
// following whatever links lead there.
Error open_folder(const Folder* base, const std::string& path, Folder& folder);

// What stands under a name: nothing, a regular file, a link, a folder, or anything
// else (a device, FIFO, terminal or socket).
enum class EntryKind : std::uint8_t { none, file, link, folder, other };

struct Entry {
  EntryKind kind = EntryKind::none;
  FileIdentity identity;  // of whatever stands there
  friend bool operator==(const Entry&, const Entry&) = default;
};

// What an open file is.
Entry entry_of(const File& file);

// What the system finds at path, every link followed by the system itself: the look
// that sees where /dev/stdout and such names lead.
Error look_at_path(const char* path, Entry& entry);

// What stands under name in folder, a link seen as a link.
Error look_at(const Folder& folder, const std::string& name, Entry& entry);

// The path a link under name in folder leads to, relative to folder.
Error follow_link(const Folder& folder, const std::string& name, std::string& target);

// Whether this user may write the existing file name in folder, as opening it for
// writing would tell, without opening it. A read-only file is refused.
Error may_write(const Folder& folder, const std::string& name);

// Whether a rename can put another file in place of the existing file name in folder:
// not for a file mounted over that name (a bind mount), nor for another user's file in
// a folder with the sticky bit.
bool renames_over(const Folder& folder, const std::string& name);

// Creates the file name in folder, which must not exist yet (already_exists if it
// does). A private file is readable and writable by its owner alone, until
// copy_what_it_had gives it the permissions of the file it is to replace; any other
// file gets the permissions the folder gives new files. Until the file is renamed into
// place or removed, a run ended by a signal (or, on Windows, ended in any way) takes
// it away.
Error create_new_file(const Folder& folder, const std::string& name, bool private_file, File& file);

// Gives file what the existing file name in folder has: its owner and group where
// this user may, its extended attributes (the access control list among them) and its
// permissions. Best effort, but never more than the old file granted: where its
// attributes cannot be read, the new file's group gets no permission. Where the old
// file is gone, the new one gets what any new file in the folder gets.
void copy_what_it_had(const Folder& folder, const std::string& name, const File& file);

// Closes a file made by create_new_file so that it stays.
Error keep_new_file(File& file);

// Renames from over to in folder: to then names the file from named, in one step.
// A file that another program holds for a moment is waited for a little.
Error rename_over(const Folder& folder, const std::string& from, const std::string& to);

// Renames from to in folder where nothing stands under to yet; already_exists when
// something does, even if it came there a moment before.
Error rename_to_free_name(const Folder& folder, const std::string& from, const std::string& to);

// Removes the file name in folder, one that create_new_file made.
void remove_file(const Folder& folder, const std::string& name);

// Opens what stands at path for writing as it is, the way any program opens a device,
// FIFO or terminal.
Error open_in_place(const char* path, File& file);

// Opens the existing file name in folder for writing without emptying it and without
// following a link.
Error open_in_place(const Folder& folder, const std::string& name, File& file);

// Holds back for the rest of the process every signal that would end it (on Windows,
// Ctrl+C and Ctrl+Break): once the invoice is in place, nothing may end the run with
// a status that says otherwise.
void hold_interruptions();

}  // namespace platform
