// Files on Linux: descriptors, identities from fstat, folders held open by descriptor
// and names looked up in them, new files without a name (O_TMPFILE) named once whole.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string_view>

#include "platform/files.hpp"
#include "platform/native.hpp"
#include "platform/process.hpp"

namespace platform {
namespace {

Problem problem_of(int code) {
  switch (code) {
    case ENOENT:
      return Problem::no_such_file;
    case ENOTDIR:
      return Problem::no_such_folder;
    case EACCES:
    case EPERM:
      return Problem::no_permission;
    case EISDIR:
      return Problem::is_folder;
    case ENXIO:
    case ENODEV:
      return Problem::not_regular_file;
    case EBUSY:
    case ETXTBSY:
      return Problem::in_use;
    case ENOSPC:
    case EDQUOT:
      return Problem::disk_full;
    case EPIPE:
      return Problem::pipe_closed;
    case EEXIST:
      return Problem::already_exists;
    case ELOOP:
      return Problem::too_many_links;
    default:
      return Problem::other;
  }
}

Error error_from(int code) { return {problem_of(code), code}; }
Error last_error() { return error_from(errno); }

// A missing entry on the way to a folder: the folder is what is missing.
Error folder_error(int code) {
  return code == ENOENT ? Error{Problem::no_such_folder, code} : error_from(code);
}

FileIdentity identity_from(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

Entry entry_from(const struct stat& status) {
  const EntryKind kind = S_ISREG(status.st_mode)    ? EntryKind::file
                         : S_ISLNK(status.st_mode)  ? EntryKind::link
                         : S_ISDIR(status.st_mode)  ? EntryKind::folder
                         : S_ISFIFO(status.st_mode) ? EntryKind::pipe
                                                    : EntryKind::other;
  return {kind, identity_from(status), S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)};
}

FileVersion version_from(const struct stat& status) {
  constexpr std::int64_t kNanoseconds = 1000000000;
  return {identity_from(status), static_cast<std::uint64_t>(status.st_size),
          std::int64_t{status.st_ctim.tv_sec} * kNanoseconds + status.st_ctim.tv_nsec};
}

int descriptor(const File& file) { return static_cast<int>(file.handle); }
int descriptor(const Folder& folder) { return descriptor(folder.file); }

bool status_of(int file, struct stat& status) { return fstat(file, &status) == 0; }

// The one look at an open file that every later step takes its facts from: kind,
// identity, mode, owners and mount, and a folder's append-only attribute where the
// file system tells it. Nothing known when the look fails.
FileFacts look_once_at(int file, bool pointed_only) {
  constexpr unsigned kNeeded = STATX_TYPE | STATX_MODE | STATX_INO | STATX_UID | STATX_GID;
  struct statx status {};
  if (statx(file, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_MNT_ID,
            &status) != 0 ||
      (status.stx_mask & kNeeded) != kNeeded) {
    return {};
  }
  const mode_t mode = status.stx_mode;
  const auto device =
      static_cast<std::uint64_t>(makedev(status.stx_dev_major, status.stx_dev_minor));
  const EntryKind kind = S_ISREG(mode)    ? EntryKind::file
                         : S_ISLNK(mode)  ? EntryKind::link
                         : S_ISDIR(mode)  ? EntryKind::folder
                         : S_ISFIFO(mode) ? EntryKind::pipe
                                          : EntryKind::other;
  FileFacts facts;
  facts.entry = {kind, {device, status.stx_ino}, S_ISREG(mode) || S_ISBLK(mode)};
  facts.mode = mode;
  facts.owner = status.stx_uid;
  facts.group = status.stx_gid;
  facts.mount_known = (status.stx_mask & STATX_MNT_ID) != 0;
  facts.mount = status.stx_mnt_id;
  facts.device = device;
  facts.append_known = (status.stx_attributes_mask & STATX_ATTR_APPEND) != 0;
  facts.append_only = (status.stx_attributes & STATX_ATTR_APPEND) != 0;
  facts.pointed_only = pointed_only;
  facts.known = true;
  return facts;
}

// The facts of file: those kept with it, or those of a look now (pointed_only then
// not told).
FileFacts facts_of(const File& file) {
  return file.facts.known ? file.facts : look_once_at(descriptor(file), false);
}

// A folder that anyone may write and that has the sticky bit, as /tmp is: there the
// system protects users from each other's links and files, for root too.
bool shared_sticky(mode_t folder_mode, mode_t writable_by) {
  return (folder_mode & S_ISVTX) != 0 && (folder_mode & writable_by) != 0;
}

// Whether an entry owned by owner in that folder belongs to neither this user nor the
// folder's owner.
bool owned_by_a_stranger(uid_t folder_owner, uid_t owner) {
  return owner != geteuid() && owner != folder_owner;
}

// The name of an open descriptor in /proc, by which the system reaches the file it
// holds whether or not the file has a name.
std::string proc_name(int file) {
  std::array<char, 16> digits{};
  char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), file).ptr;
  return "/proc/self/fd/" + std::string(digits.data(), end);
}

// Links followed on the way to a folder before giving up, as the kernel's own limit.
constexpr int kMaxLinks = 40;

// The text of the link name in folder, if the system would follow it for this user.
// fs.protected_symlinks: the system follows a link in a shared sticky folder only for
// its owner, or when the folder's owner owns it too. keeps_changing for a name that is
// no longer a link.
Error read_link(int folder, const char* name, std::string& target) {
  struct stat link {};
  struct stat holder {};
  if (fstatat(folder, name, &link, AT_SYMLINK_NOFOLLOW) != 0 || !status_of(folder, holder)) {
    return last_error();
  }
  if (!S_ISLNK(link.st_mode)) return {Problem::keeps_changing, 0};  // a link a moment ago
  if (shared_sticky(holder.st_mode, S_IWOTH) && owned_by_a_stranger(holder.st_uid, link.st_uid)) {
    return error_from(EACCES);
  }
  std::array<char, 4096> text{};
  const ssize_t length = readlinkat(folder, name, text.data(), text.size());
  if (length < 0) return last_error();
  if (static_cast<std::size_t>(length) >= text.size()) return error_from(ENAMETOOLONG);
  target.assign(text.data(), static_cast<std::size_t>(length));
  return {};
}

// Whether the folder is /proc (or another mount of it), whose links the system alone
// follows rightly: /proc/self is a process's folder, /proc/self/fd/N an open file
// whatever its name, and their text is no path to walk.
bool on_proc(int folder) {
  struct statfs system {};
  return fstatfs(folder, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

// The names of path from left to right; "" and "." left out.
std::deque<std::string> names_of(std::string_view path) {
  std::deque<std::string> names;
  while (!path.empty()) {
    const std::size_t slash = std::min(path.find('/'), path.size());
    const std::string_view name = path.substr(0, slash);
    if (!name.empty() && name != ".") names.emplace_back(name);
    path.remove_prefix(std::min(slash + 1, path.size()));
  }
  return names;
}

// Opens one folder of a walk: the entry name of folder, which must be a folder itself,
// without following a link (unless follow, for the system's own).
int open_subfolder(int folder, const char* name, bool follow) {
  return openat(folder, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
}

// The extended attribute that holds a file's access control list.
constexpr const char* kAccessList = "system.posix_acl_access";

// The names of the file's extended attributes, or false when they cannot be read.
bool attribute_names(int file, std::vector<char>& names) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const ssize_t size = flistxattr(file, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;  // none kept here: nothing to copy
    if (size == 0) return true;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = flistxattr(file, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: the list grew meanwhile
  }
  return false;
}

// Copies each extended attribute of from onto to. False when they could not all be
// read, or the access list could not be set: the permissions then cannot be trusted
// to grant no more than before.
bool copy_attributes(int from, int to) {
  std::vector<char> names;
  if (!attribute_names(from, names)) return false;
  bool complete = true;
  bool had_access_list = false;
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    const bool access_list = std::strcmp(name, kAccessList) == 0;
    had_access_list = had_access_list || access_list;
    const ssize_t size = fgetxattr(from, name, nullptr, 0);
    value.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    const ssize_t got = size < 0 ? -1 : fgetxattr(from, name, value.data(), value.size());
    const bool copied =
        got >= 0 && fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) == 0;
    // Other attributes (a security label, say) may be the system's to set: best effort.
    if (!copied && access_list) complete = false;
  }
  // A list the folder gave the new file by default is not the old file's.
  if (!had_access_list) (void)fremovexattr(to, kAccessList);
  return complete;
}

}  // namespace

std::string system_words(int code) { return std::strerror(code); }

int too_many_links_code() { return ELOOP; }

void close_handle(NativeHandle handle) noexcept { (void)close(static_cast<int>(handle)); }

Error native::close_file(File& file) {
  // The descriptor is gone after close whatever it returns; it is never retried.
  const int result = close(descriptor(file));
  file.handle = kNoHandle;
  return result == 0 || errno == EINTR ? Error{} : last_error();
}

FileIdentity native::identity_of(const File& file) {
  if (file.facts.known) return file.facts.entry.identity;
  struct stat status {};
  return status_of(descriptor(file), status) ? identity_from(status) : FileIdentity{};
}

Entry native::entry_of(const File& file) {
  if (file.facts.known) return file.facts.entry;
  struct stat status {};
  return status_of(descriptor(file), status) ? entry_from(status) : Entry{};
}

Error native::look_at_file(const File& file, Entry& entry) {
  if (file.facts.known) {
    entry = file.facts.entry;
    return {};
  }
  struct stat status {};
  if (!status_of(descriptor(file), status)) return last_error();
  entry = entry_from(status);
  return {};
}

Error native::version_of(const File& file, FileVersion& version) {
  struct stat status {};
  if (!status_of(descriptor(file), status)) return last_error();
  version = version_from(status);
  return {};
}

Error native::open_for_reading(const char* path, File& file, FileVersion& version) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer before fstat can refuse it.
  const int opened = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (opened < 0) return last_error();
  File candidate(opened);
  struct stat status {};
  if (!status_of(opened, status)) return last_error();
  if (S_ISDIR(status.st_mode)) return {Problem::is_folder, EISDIR};
  if (!S_ISREG(status.st_mode)) return {Problem::not_regular_file, 0};
  // O_NONBLOCK stays: a regular file's reads never wait on it.
  file = std::move(candidate);
  version = version_from(status);
  return {};
}

Error native::lock_for_reading(const File& file) {
  // A record lock of the open file itself and a flock lock: a writer may hold either.
  struct flock whole {};
  whole.l_type = F_RDLCK;
  whole.l_whence = SEEK_SET;
  while (fcntl(descriptor(file), F_OFD_SETLK, &whole) != 0) {
    if (errno == EAGAIN || errno == EACCES) return {Problem::in_use, errno};
    if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) break;  // no locks here
    if (errno != EINTR) return last_error();
  }
  while (flock(descriptor(file), LOCK_SH | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return {Problem::in_use, errno};
    if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) break;
    if (errno != EINTR) return last_error();
  }
  return {};
}

ReadResult native::read_bytes(const File& file, std::span<char> buffer) {
  ReadResult result;
  while (result.count < buffer.size()) {
    const ssize_t got =
        read(descriptor(file), buffer.data() + result.count, buffer.size() - result.count);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.error = last_error();
      break;
    }
    if (got == 0) break;
    result.count += static_cast<std::size_t>(got);
  }
  return result;
}

std::vector<std::string> native::folder_names(const std::string& path,
                                              const std::function<bool(std::string_view)>& wanted) {
  std::vector<std::string> names;
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) return names;
  while (const dirent* entry = readdir(folder)) {
    if (wanted(entry->d_name)) names.emplace_back(entry->d_name);
  }
  (void)closedir(folder);
  return names;
}

Error native::write_bytes(const File& file, std::span<const char> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor(file), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return last_error();
    if (written == 0) return error_from(ENOSPC);
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

Error native::open_for_appending(const char* path, File& file) {
  const int opened =
      open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
  if (opened < 0)
    return errno == ENXIO ? Error{Problem::not_regular_file, errno} : folder_error(errno);
  file = File(opened);
  (void)fcntl(opened, F_SETFL, O_APPEND);
  return {};
}

Error native::cut_file(const File& file) {
  return ftruncate(descriptor(file), 0) == 0 ? Error{} : last_error();
}

Error native::rewind_file(const File& file) {
  return lseek(descriptor(file), 0, SEEK_SET) == 0 ? Error{} : last_error();
}

Error native::lock_file(const File& file, bool wait) {
  // A lock of the open file itself, not of the process: it goes with the descriptor.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  while (fcntl(descriptor(file), wait ? F_OFD_SETLKW : F_OFD_SETLK, &whole) != 0) {
    if (errno == EAGAIN || errno == EACCES) return {Problem::in_use, errno};
    if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) break;  // no locks here
    if (errno != EINTR) return last_error();
  }
  // flock's locks are apart from record locks: another program may hold one.
  while (flock(descriptor(file), LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    if (errno == EWOULDBLOCK) return {Problem::in_use, errno};
    if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) break;
    if (errno != EINTR) return last_error();
  }
  return {};
}

Error native::sync_file(const File& file) {
  if (fsync(descriptor(file)) == 0) return {};
  const int code = errno;
  // A pipe, terminal or character device keeps nothing for a disk; a regular file or a
  // disk that fails to sync may have lost what was written to it.
  struct stat status {};
  const bool holds_data =
      !status_of(descriptor(file), status) || S_ISREG(status.st_mode) || S_ISBLK(status.st_mode);
  return (code == EINVAL || code == EROFS) && !holds_data ? Error{Problem::unsupported, code}
                                                          : error_from(code);
}

Error native::split_path(const std::string& path, std::string& folder, std::string& name) {
  if (path.empty()) return error_from(ENOENT);
  const std::size_t slash = path.find_last_of('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.empty() ? Error{Problem::no_such_folder, ENOTDIR} : Error{};
}

Error native::open_folder(const Folder* base, const std::string& path, Folder& folder) {
  if (path.empty()) return {Problem::no_such_folder, ENOENT};
  std::deque<std::string> names = names_of(path);
  const bool from_root = path.front() == '/';
  File current(open_subfolder(from_root         ? AT_FDCWD
                              : base != nullptr ? descriptor(*base)
                                                : AT_FDCWD,
                              from_root ? "/" : ".", true));
  if (!current) return folder_error(errno);
  int links = 0;
  while (!names.empty()) {
    const std::string name = std::move(names.front());
    names.pop_front();
    // A folder that is no link, nearly always: opened at once. ".." is the folder above
    // the one reached, as the system takes it.
    File next(open_subfolder(descriptor(current), name.c_str(), name == ".."));
    if (next) {
      current = std::move(next);
      continue;
    }
    const int refused = errno;
    struct stat status {};
    if (refused != ELOOP && refused != ENOTDIR) return folder_error(refused);
    if (fstatat(descriptor(current), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      return folder_error(errno);
    }
    if (!S_ISLNK(status.st_mode)) {
      // No folder; or one that came in place of a link a moment ago: looked at again.
      return S_ISDIR(status.st_mode) ? Error{Problem::keeps_changing, 0}
                                     : Error{Problem::no_such_folder, ENOTDIR};
    }
    if (on_proc(descriptor(current))) {
      // The system's own link: followed by the system.
      File followed(open_subfolder(descriptor(current), name.c_str(), true));
      if (!followed) return folder_error(errno);
      current = std::move(followed);
      continue;
    }
    if (++links > kMaxLinks) return error_from(ELOOP);
    std::string target;
    if (const Error error = read_link(descriptor(current), name.c_str(), target)) return error;
    if (target.empty()) return {Problem::no_such_folder, ENOENT};
    std::deque<std::string> leads_to = names_of(target);
    names.insert(names.begin(), leads_to.begin(), leads_to.end());
    if (target.front() == '/') {
      current = File(open_subfolder(AT_FDCWD, "/", true));
      if (!current) return folder_error(errno);
    }
  }
  current.facts = look_once_at(descriptor(current), false);
  folder.file = std::move(current);
  folder.path = path;
  return {};
}

Error native::sync_folder(const Folder& folder) {
  return fsync(descriptor(folder)) == 0 ? Error{} : last_error();
}

Error native::sync_folder_of(const File& file) {
  // The name the system keeps for the open file: its path, unless it has none left.
  std::array<char, 4096> name{};
  const ssize_t length =
      readlink(proc_name(descriptor(file)).c_str(), name.data(), name.size() - 1);
  if (length <= 0 || name[0] != '/') return {Problem::unsupported, ENOENT};
  const std::string path(name.data(), static_cast<std::size_t>(length));
  const std::size_t slash = path.find_last_of('/');
  File folder(open_subfolder(AT_FDCWD, slash == 0 ? "/" : path.substr(0, slash).c_str(), true));
  struct stat named {};
  struct stat opened {};
  if (!folder ||
      fstatat(descriptor(folder), path.c_str() + slash + 1, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      !status_of(descriptor(file), opened) || identity_from(named) != identity_from(opened)) {
    return {Problem::unsupported, ENOENT};
  }
  return fsync(descriptor(folder)) == 0 ? Error{} : last_error();
}

bool native::names_stay(const Folder& folder) {
  const FileFacts& facts = folder.file.facts;
  if (facts.known && facts.append_known) return facts.append_only;
  int flags = 0;
  return ioctl(descriptor(folder), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
}

bool native::links_are_the_systems(const Folder& folder) { return on_proc(descriptor(folder)); }

Error native::look_at_path(const char* path, Entry& entry) {
  struct stat status {};
  if (stat(path, &status) == 0) {
    entry = entry_from(status);
    return {};
  }
  entry = {};
  return errno == ENOENT ? Error{} : folder_error(errno);
}

Error native::look_at(const Folder& folder, const std::string& name, Entry& entry) {
  struct stat status {};
  if (fstatat(descriptor(folder), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    entry = entry_from(status);
    return {};
  }
  entry = {};
  return errno == ENOENT ? Error{} : last_error();
}

Error native::follow_link(const Folder& folder, const std::string& name, std::string& target) {
  return read_link(descriptor(folder), name.c_str(), target);
}

Error native::open_to_look(const Folder& folder, const std::string& name, bool regular_file,
                           File& file) {
  // A regular file is opened to read what it has; a device or FIFO is never opened,
  // only pointed at, and so is a file this user may not read. Should the name have
  // come to stand for something else since it was looked at, the caller finds the
  // kind or identity changed and looks again.
  if (regular_file) {
    File readable(openat(descriptor(folder), name.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (readable) {
      readable.facts = look_once_at(descriptor(readable), false);
      if (!readable.facts.known) return last_error();
      file = std::move(readable);
      return {};
    }
    if (errno != EACCES && errno != EPERM) return last_error();
  }
  File pointed(openat(descriptor(folder), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!pointed) return last_error();
  pointed.facts = look_once_at(descriptor(pointed), true);
  if (!pointed.facts.known) return last_error();
  file = std::move(pointed);
  return {};
}

Error native::may_write(const Folder& folder, const File& existing) {
  const FileFacts holder = facts_of(folder.file);
  const FileFacts facts = facts_of(existing);
  if (!holder.known || !facts.known) return last_error();
  // fs.protected_regular and fs.protected_fifos: in a shared sticky folder the system
  // refuses to open a stranger's file or FIFO with O_CREAT, as a shell's > does, for
  // root too.
  if ((S_ISREG(facts.mode) || S_ISFIFO(facts.mode)) &&
      shared_sticky(holder.mode, S_IWOTH | S_IWGRP) &&
      owned_by_a_stranger(holder.owner, facts.owner)) {
    return error_from(EACCES);
  }
  // The kernel's own answer, access control lists, read-only mounts and root included.
  return faccessat(descriptor(existing), "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0 ? Error{}
                                                                                    : last_error();
}

bool native::renames_over(const Folder& folder, const File& existing) {
  const FileFacts holder = facts_of(folder.file);
  const FileFacts facts = facts_of(existing);
  if (!holder.known || !facts.known) return true;  // the rename itself will tell
  // In a sticky folder only the file's owner, the folder's owner or root may replace it.
  if ((holder.mode & S_ISVTX) != 0) {
    const uid_t user = geteuid();
    if (user != 0 && facts.owner != user && holder.owner != user) return false;
  }
  // A file mounted over the name sits on a mount of its own (on a file system of its
  // own, where the kernel tells no mount).
  if (holder.mount_known && facts.mount_known) return holder.mount == facts.mount;
  return holder.device == facts.device;
}

bool native::names_own_descriptor(const Folder& folder, const std::string& name, int& number) {
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (error != std::errc{} || end != name.data() + name.size() || number < 0) return false;
  if (!on_proc(descriptor(folder))) return false;
  // The folder of the process's descriptors as /proc/self/fd or, per thread,
  // /proc/thread-self/fd give it: the same folder whatever way led there.
  const FileIdentity reached = native::identity_of(folder.file);
  for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    struct stat status {};
    if (stat(own, &status) == 0 && identity_from(status) == reached) return true;
  }
  return false;
}

std::string native::working_folder() {
  std::array<char, 4096> name{};
  return getcwd(name.data(), name.size()) != nullptr ? std::string(name.data()) : ".";
}

std::string native::full_path_name(const std::string& path) {
  if (is_full_path(path)) return path;
  const std::string working = working_folder();
  return working == "/" ? "/" + path : working + "/" + path;
}

bool is_full_path(std::string_view path) { return path.starts_with('/'); }

std::string_view path_separators() { return "/"; }

std::string_view full_path_form() { return "/..."; }

bool native::is_device_name(const char* /*path*/) { return false; }

Error native::open_device(const char* /*path*/, File& /*file*/) {
  return {Problem::unsupported, ENOTSUP};
}

Error native::backing_file_of(const File& device, FileIdentity& backing) {
  struct stat status {};
  if (!status_of(descriptor(device), status) || !S_ISBLK(status.st_mode)) {
    return {Problem::unsupported, ENOTBLK};
  }
  loop_info64 loop{};
  if (ioctl(descriptor(device), LOOP_GET_STATUS64, &loop) != 0) return last_error();
  backing = {loop.lo_device, loop.lo_inode};
  return {};
}

Error native::open_anew(const File& file, File& own) {
  // The name in /proc opens the file itself, not the open file behind the descriptor.
  const int opened =
      open(proc_name(descriptor(file)).c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (opened < 0) return {Problem::unsupported, errno};
  own = File(opened);
  return native::identity_of(own) == native::identity_of(file) ? Error{}
                                                               : Error{Problem::keeps_changing, 0};
}

Error native::create_unnamed_file(const Folder& folder, bool private_file, File& file) {
  const int opened =
      openat(descriptor(folder), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, private_file ? 0600 : 0666);
  if (opened < 0) {
    // Kernels and file systems without O_TMPFILE say so in several ways.
    const bool unknown = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
    return unknown ? Error{Problem::unsupported, errno} : last_error();
  }
  File candidate(opened);
  // It can be named only through its name in /proc (or by a privileged process).
  struct stat linked {};
  candidate.facts = look_once_at(opened, false);
  if (stat(proc_name(opened).c_str(), &linked) != 0 || !candidate.facts.known ||
      identity_from(linked) != candidate.facts.entry.identity) {
    return {Problem::unsupported, ENOENT};
  }
  file = std::move(candidate);
  return {};
}

Error native::name_new_file(const Folder& folder, const File& file, const std::string& name) {
  return linkat(AT_FDCWD, proc_name(descriptor(file)).c_str(), descriptor(folder), name.c_str(),
                AT_SYMLINK_FOLLOW) == 0
             ? Error{}
             : last_error();
}

Error native::create_new_file(const Folder& folder, const std::string& name, bool private_file,
                              File& file) {
  const int opened =
      openat(descriptor(folder), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
             private_file ? 0600 : 0666);
  if (opened < 0) return last_error();
  file = File(opened);
  return {};
}

void native::copy_owner_mode_and_attributes(const File& existing, const File& file) {
  const int to = descriptor(file);
  const FileFacts status = facts_of(existing);
  const FileFacts created = facts_of(file);
  if (!status.known || !created.known) return;
  // Group first: a member of the file's group may give it that group, only root an owner.
  const bool group_kept =
      created.group == status.group || fchown(to, static_cast<uid_t>(-1), status.group) == 0;
  if (created.owner != status.owner) (void)fchown(to, status.owner, static_cast<gid_t>(-1));
  // A handle that only points at the file (one this user may not read) reads no
  // attribute.
  const bool readable = existing.facts.known ? !existing.facts.pointed_only
                                             : (fcntl(descriptor(existing), F_GETFL) & O_PATH) == 0;
  const bool attributes_copied = readable && copy_attributes(descriptor(existing), to);
  // With an access list, the group bits of the mode are the list's mask: the group's
  // permissions, or the list's, must not go to the group the new file has instead.
  const mode_t group_bits = attributes_copied && group_kept ? 0 : S_IRWXG;
  (void)fchmod(to, status.mode & 0777 & ~group_bits);
}

Error native::close_new_file(File& file) { return native::close_file(file); }

Error native::rename_over(const Folder& folder, const std::string& from, const std::string& to) {
  return renameat(descriptor(folder), from.c_str(), descriptor(folder), to.c_str()) == 0
             ? Error{}
             : last_error();
}

Error native::rename_to_free_name(const Folder& folder, const std::string& from,
                                  const std::string& to) {
  const int in = descriptor(folder);
  if (renameat2(in, from.c_str(), in, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL) return last_error();
  // A file system that knows no such rename: a second link fails just as well on a
  // name that is taken, and the new file's own name goes after it.
  if (linkat(in, from.c_str(), in, to.c_str(), 0) != 0) return last_error();
  (void)unlinkat(in, from.c_str(), 0);
  return {};
}

Error native::remove_name(const Folder& folder, const std::string& name) {
  return unlinkat(descriptor(folder), name.c_str(), 0) == 0 ? Error{} : last_error();
}

Error native::open_in_place(const Folder& folder, const std::string& name, bool wait,
                            bool follow_systems_link, File& file) {
  // O_NONBLOCK: a FIFO without a reader, or one put under the name meanwhile, must not
  // make the run wait unless it is to wait.
  const int follow = follow_systems_link && on_proc(descriptor(folder)) ? 0 : O_NOFOLLOW;
  const int opened = openat(descriptor(folder), name.c_str(),
                            O_WRONLY | O_NOCTTY | O_CLOEXEC | follow | (wait ? 0 : O_NONBLOCK));
  if (opened < 0) return !wait && errno == ENXIO ? Error{} : last_error();
  file = File(opened);
  (void)fcntl(opened, F_SETFL, 0);
  return {};
}

std::string native::scratch_folder() {
  // /var/tmp is kept on a disk where /tmp may be memory.
  const char* chosen = std::getenv("TMPDIR");
  return chosen != nullptr && chosen[0] != '\0' ? chosen : "/var/tmp";
}

Error native::create_scratch_file(File& file) {
  const std::string folder = scratch_folder();
  int opened = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (opened < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a private name, taken away at once, with no
    // signal between the two that could leave it.
    std::random_device random;
    const bool held = hold_signals();
    for (int attempt = 0; attempt < 100 && opened < 0; ++attempt) {
      const std::string path = folder + "/.invoice-export-" + std::to_string(random()) + ".tmp";
      opened = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (opened >= 0) (void)unlink(path.c_str());
      if (opened < 0 && errno != EEXIST) break;
    }
    const int code = errno;
    if (held) release_signals();
    errno = code;
  }
  if (opened < 0) return errno == ENOENT ? Error{Problem::no_such_folder, errno} : last_error();
  file = File(opened);
  return {};
}

}  // namespace platform
