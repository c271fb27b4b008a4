// Files as the operating system gives them: reading a table, and the steps from which
// the invoice file is put in place (open a folder, look at a name in it, create a new
// file there, give it what the old file had, name it or rename it over, write in place
// under a lock), with why any of them failed. One implementation per system
// (files_linux.cpp, files_windows.cpp), chosen by the build; each step keeps the one
// contract written here on both. The rules that combine the steps live above this
// layer, and nothing there asks which system it runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// ---------------------------------------------------------------------------------
// Errors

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
  keeps_changing,  // what stands at a path changed at every look for as long as looked
  taken_away,      // the file written in place no longer stands under its name
  changed,         // a file changed while it was read
  too_many_links,  // a chain of links that does not end
  unsupported,     // the system or its file system cannot take this step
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

// The system's error number for a chain of links that does not end, whose words
// the message gives.
int too_many_links_code();

// ---------------------------------------------------------------------------------
// Handles

// A descriptor on POSIX, a HANDLE on Windows; -1 for none on both.
using NativeHandle = std::intptr_t;
constexpr NativeHandle kNoHandle = -1;

void close_handle(NativeHandle handle) noexcept;

// What makes two open files the same file, whatever names reached them: device and
// inode, or volume and file index.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t object = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What stands under a name: nothing, a regular file, a link, a folder, a pipe (a FIFO,
// or a pipe a process was given), or anything else (a device, terminal or socket).
enum class EntryKind : std::uint8_t { none, file, link, folder, pipe, other };

struct Entry {
  EntryKind kind = EntryKind::none;
  FileIdentity identity;      // of whatever stands there
  bool stores_bytes = false;  // a regular file or a disk: what is written there stays
  friend bool operator==(const Entry&, const Entry&) = default;
};

// What one look at an open file told, kept with its handle so that every step that
// needs it asks the system once: its kind and identity, which never change while it
// is open, and its mode, owner, group and mount as they were when it was opened.
// Filled where the system gives them for the cost of one call beside the opening (on
// Linux one statx, for a folder opened, a file looked at and a new file); known stays
// false elsewhere, and the steps then ask the system themselves.
struct FileFacts {
  bool known = false;
  Entry entry;
  std::uint32_t mode = 0;  // type, permission, set-ID and sticky bits
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  bool mount_known = false;
  std::uint64_t mount = 0;   // the mount it sits on, where mount_known
  std::uint64_t device = 0;  // its file system's device, where no mount is told
  bool append_known = false;
  bool append_only = false;   // a folder whose names can be added but never removed
  bool pointed_only = false;  // only pointed at, not opened: no attribute can be read
};

// An open file or folder, closed exactly once: when the object goes, or earlier by
// close_file, which reports what the close said. What it was found to be goes with it.
struct File {
  NativeHandle handle = kNoHandle;
  FileFacts facts;

  File() = default;
  explicit File(NativeHandle native) : handle(native) {}
  File(File&& other) noexcept
      : handle(std::exchange(other.handle, kNoHandle)), facts(std::exchange(other.facts, {})) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      reset();
      handle = std::exchange(other.handle, kNoHandle);
      facts = std::exchange(other.facts, {});
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { reset(); }

  void reset() noexcept {
    if (handle != kNoHandle) close_handle(std::exchange(handle, kNoHandle));
    facts = {};
  }
  explicit operator bool() const { return handle != kNoHandle; }
};

// Closes the file now; a failed close is a failed write for a file being written.
Error close_file(File& file);

FileIdentity identity_of(const File& file);

// What an open file is; kind none when the system cannot tell.
Entry entry_of(const File& file);

// What an open file is, or why the system cannot tell.
Error look_at_file(const File& file, Entry& entry);

// A version of a file's contents: which file, its size and when it last changed, so
// that a reader can tell whether the file changed while it read it.
struct FileVersion {
  FileIdentity identity;
  std::uint64_t size = 0;
  std::int64_t changed = 0;  // when its contents or attributes last changed, in the
                             // system's finest unit
  friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// The version of an open file as it is now.
Error version_of(const File& file, FileVersion& version);

// ---------------------------------------------------------------------------------
// Reading and writing

// Opens an existing regular file for reading, sharing it with programs that have it
// open for writing, and tells which file it is and its version. Never waits: a folder,
// FIFO, device or socket is refused with its problem.
Error open_for_reading(const char* path, File& file, FileVersion& version);

// Takes a shared lock on the whole file for reading, held until it is closed, without
// waiting: in_use when another program holds a lock for writing (of any kind the system
// has), so that a reader never reads a file a writer is changing. Where the file
// system keeps no locks, nothing is locked and no error is given.
Error lock_for_reading(const File& file);

struct ReadResult {
  std::size_t count = 0;  // less than asked only at the end of the file or on an error
  Error error;
};

// Reads from where the file stands, until buffer is full or the file ends.
ReadResult read_bytes(const File& file, std::span<char> buffer);

// The names of the entries in the folder at path for which wanted says true, read one
// by one, so that a folder of any size costs no more memory than what is wanted (none
// if it cannot be listed).
std::vector<std::string> folder_names(const std::string& path,
                                      const std::function<bool(std::string_view)>& wanted);

// Writes all of bytes where the file stands (at its end, for one opened to append),
// or fails.
Error write_bytes(const File& file, std::span<const char> bytes);

// Opens path for adding to its end, creating it when it is missing (with the
// permissions new files get there), never emptying it: each write goes at the end as
// it is then, whatever other programs appended meanwhile. A FIFO without a reader is
// not waited for (not_regular_file).
Error open_for_appending(const char* path, File& file);

// Cuts the file to length 0, leaving where it stands as it was (rewind_file goes to
// its start).
Error cut_file(const File& file);

// Goes back to the start of a file written so far, to read it.
Error rewind_file(const File& file);

// Takes a lock on the whole file for this open file, held until it is closed, of every
// kind the system has (on Linux both a record lock and flock's), so that any other
// program's lock of either kind keeps it out: without waiting, in_use when another
// holds one (the caller decides how long to try again); or, with wait, until the one
// who holds it lets go (runs taking turns at one pipe). Runs that write one file in
// place so take their turns. Where the file or its file system keeps no locks, nothing
// is locked and no error is given.
Error lock_file(const File& file, bool wait);

// Forces what was written to the file, and its permissions, owner and attributes, onto
// the disk, so that a power cut cannot take them: fsync, not fdatasync, since the mode
// was set after the file was created. Never retried: after a failed sync the system may
// have dropped the data it could not write. unsupported only for what holds no data to
// keep (a pipe, a terminal or another character device); for a regular file or a disk
// any error is a failure, a file system made read-only by a disk error among them.
Error sync_file(const File& file);

// ---------------------------------------------------------------------------------
// Looking at paths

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

// Opens the folder at path, relative to base (the working folder when base is null).
// Each link on the way is followed by hand under the rule of follow_link, so that a
// link the system would not follow for this user leads nowhere (no_permission),
// whatever it points to; the system's own links (a process's folders and descriptors
// under /proc) are followed by the system itself, as their text names no path.
Error open_folder(const Folder* base, const std::string& path, Folder& folder);

// Forces the names in folder (a file just named or renamed there) onto the disk. Any
// error is a failure; unsupported only where the system has no folder to sync (Windows,
// whose renames are written through).
Error sync_folder(const Folder& folder);

// Forces onto the disk the name under which the process's own descriptor file (a
// regular file a shell created for it, > new.txt) stands in its folder: found from the
// open file, and only where it still stands under that name. unsupported where the
// system cannot tell the file's name, or it has none.
Error sync_folder_of(const File& file);

// Whether names in folder can be added but never removed or replaced (an append-only
// folder): a file there can be written in place or named once, but a temporary name
// would stay for good.
bool names_stay(const Folder& folder);

// Whether the links in folder are the system's own, to be followed only by the system
// (/proc, whose links stand for open files and a process's folders, not for paths).
bool links_are_the_systems(const Folder& folder);

// What the system finds at path, every link followed by the system itself (and
// refused where the system refuses to follow one for this user).
Error look_at_path(const char* path, Entry& entry);

// What stands under name in folder, a link seen as a link.
Error look_at(const Folder& folder, const std::string& name, Entry& entry);

// The path a link under name in folder leads to, relative to folder; keeps_changing
// for a name that is no longer a link. A link the system would not follow for this
// user is refused with no_permission: one in a folder that anyone may write and that
// has the sticky bit (as the system's temporary folder has), owned neither by this
// user nor by the folder's owner.
Error follow_link(const Folder& folder, const std::string& name, std::string& target);

// Opens the existing entry name in folder, without following a link and without
// waiting, only to know it and to read what it has (its permissions, owner and
// attributes), never to write it. Only what a look a moment ago found a regular file
// (regular_file) is opened; anything else is only pointed at: opening a device or FIFO
// may do something.
Error open_to_look(const Folder& folder, const std::string& name, bool regular_file, File& file);

// Whether this user may open existing, an entry of folder held by open_to_look, for
// writing as a program that creates the name would: its permissions (a read-only
// file is refused), and, in a folder that others may write and that has the sticky
// bit, not a regular file or FIFO owned neither by this user nor by the folder's owner
// (as the system's protections of regular files and FIFOs there refuse them).
Error may_write(const Folder& folder, const File& existing);

// Whether a rename can put another file in place of existing, an entry of folder held
// by open_to_look: not for a file mounted over its name (a bind mount), nor for
// another user's file in a folder with the sticky bit.
bool renames_over(const Folder& folder, const File& existing);

// Whether name in folder is one of this process's own open descriptors, and which: a
// number in the folder of the process's descriptors, however the path reached that
// folder (/dev/stdout, /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N...).
bool names_own_descriptor(const Folder& folder, const std::string& name, int& number);

// The working folder's full name; "." when the system cannot tell it.
std::string working_folder();

// path as the system completes it: its full name, the working folder in front of a
// relative one (on Windows with the drive: C:\t for /t).
std::string full_path_name(const std::string& path);

// Whether path names its file from the root, whatever the working folder: /... here,
// on Windows a drive and its root (C:\...) or a share (\\server\...).
bool is_full_path(std::string_view path);

// How a full path begins, as a message shows it: /..., or on Windows C:\... albo
// \\serwer\....
std::string_view full_path_form();

// The bytes that separate the names of a path: a slash, and on Windows a backslash.
std::string_view path_separators();

// Whether path is a device as the system names devices itself, outside any folder
// (Windows: NUL, CON, \\.\...): opened by its name, as it cannot be walked to.
bool is_device_name(const char* path);

// A handle of its own on the open file that file holds, with a file position and locks
// of its own (the same file opened anew), for writing: a lock taken on it excludes
// other runs even where they share file's open file (two runs writing one standard
// output). unsupported where the system cannot open a file anew by its handle.
Error open_anew(const File& file, File& own);

// ---------------------------------------------------------------------------------
// Replacing a file

// Creates a new, empty file in folder that has no name, where the system can
// (unsupported where it cannot), to be named by name_new_file once complete: nothing of
// it is left behind however the run ends before. A private file is readable and
// writable by its owner alone, until copy_owner_mode_and_attributes gives it the permissions of the
// file it is to replace; any other file gets the permissions the folder gives new
// files.
Error create_unnamed_file(const Folder& folder, bool private_file, File& file);

// Gives a file made by create_unnamed_file the name name in folder; already_exists
// when something stands there, even a dangling link, even if it came a moment before.
Error name_new_file(const Folder& folder, const File& file, const std::string& name);

// Creates the file name in folder, which must not exist yet (already_exists if it
// does), with permissions as create_unnamed_file gives them. On Windows the system
// deletes it with its last handle until close_new_file; elsewhere the caller has it
// removed by a signal (platform/process.hpp) until it is renamed.
Error create_new_file(const Folder& folder, const std::string& name, bool private_file, File& file);

// Gives file what existing (held by open_to_look) has: its owner and group where this
// user may, its extended attributes (the access control list among them) and its
// permissions, set-user-ID and set-group-ID bits dropped. Best effort, but never more
// than the old file granted: where its attributes cannot be read, or its group cannot
// be kept, the new file's group gets no permission.
void copy_owner_mode_and_attributes(const File& existing, const File& file);

// Closes a file made by create_new_file or create_unnamed_file so that it stays.
Error close_new_file(File& file);

// Renames from over to in folder: to then names the file from named, in one step.
// in_use when another program holds the file under to open (on Windows), for the
// caller to try again.
Error rename_over(const Folder& folder, const std::string& from, const std::string& to);

// Renames from to in folder where nothing stands under to yet; already_exists when
// something does, even if it came there a moment before.
Error rename_to_free_name(const Folder& folder, const std::string& from, const std::string& to);

// Removes the name name in folder.
Error remove_name(const Folder& folder, const std::string& name);

// The identity of the file a disk device is made of (a loop device over a file);
// unsupported for any other file.
Error backing_file_of(const File& device, FileIdentity& backing);

// Opens a device that is_device_name names, for writing as it is.
Error open_device(const char* path, File& file);

// Opens what stands under name in folder for writing as it is, without emptying it:
// a regular file, device, FIFO or terminal. A link is not followed (too_many_links),
// except one of the system's own (links_are_the_systems), which the system follows
// when follow_systems_link. A FIFO without a reader is waited for only when wait;
// otherwise it is left unopened (file stays closed) and no error is given.
Error open_in_place(const Folder& folder, const std::string& name, bool wait,
                    bool follow_systems_link, File& file);

// Creates a file for this run alone, readable and writable, on a disk rather than in
// memory, that no other program can open and that is gone when the run ends, however
// it ends: in the folder scratch_folder names. What waits there may be as large as the
// invoice, so memory stays small at any size.
Error create_scratch_file(File& file);
std::string scratch_folder();

}  // namespace platform
