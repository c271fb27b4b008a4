// Files on Linux: descriptors, identities from fstat, folders held open by descriptor
// and names looked up in them, and signals that take a new file away with the run.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/files.hpp"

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
  const EntryKind kind = S_ISREG(status.st_mode)   ? EntryKind::file
                         : S_ISLNK(status.st_mode) ? EntryKind::link
                         : S_ISDIR(status.st_mode) ? EntryKind::folder
                                                   : EntryKind::other;
  return {kind, identity_from(status)};
}

int descriptor(const File& file) { return static_cast<int>(file.handle); }
int descriptor(const Folder& folder) { return descriptor(folder.file); }

// Signals that end a process by default and that another process, a terminal or a
// limit may send: what the run holds back once its invoice is in place.
constexpr std::array kSentSignals = {SIGHUP,    SIGINT,  SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2,
                                     SIGPIPE,   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
                                     SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
// Those the program itself raises by a fault, which end it too.
constexpr std::array kFaultSignals = {SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

bool is_fault(int signal_number) {
  return std::find(kFaultSignals.begin(), kFaultSignals.end(), signal_number) !=
         kFaultSignals.end();
}

sigset_t sent_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal_number : kSentSignals) sigaddset(&signals, signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    sigaddset(&signals, signal_number);
  }
  return signals;
}

// The new file a signal takes away: the folder it is in and its name there.
struct NewFile {
  std::atomic<int> folder{-1};
  std::array<char, 256> name{};
  std::array<struct sigaction, NSIG> previous{};  // each signal's action before ours
  bool watching = false;                          // handlers installed
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the handler's only way in
NewFile new_file;

// Removes the new file, then lets the signal do what it did before: end the process,
// or reach the handler that was there (a sanitizer's, say).
extern "C" void remove_new_file(int signal_number, siginfo_t* info, void* /*context*/) {
  const int folder = new_file.folder.exchange(-1);
  if (folder >= 0) (void)unlinkat(folder, new_file.name.data(), 0);
  (void)sigaction(signal_number, &new_file.previous[static_cast<std::size_t>(signal_number)],
                  nullptr);
  // A fault comes back by itself when the faulting instruction runs again.
  if (is_fault(signal_number) && info != nullptr && info->si_code > 0) return;
  (void)raise(signal_number);
}

// Room for the handler when the stack itself ran out.
constexpr std::size_t kSignalStackSize = std::size_t{64} * 1024;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): given to the system
std::array<char, kSignalStackSize> signal_stack;

// Installs the handler for every signal that would end the process, once. A signal
// the caller chose to ignore (nohup) stays ignored.
void watch_signals() {
  if (new_file.watching) return;
  new_file.watching = true;
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t ours{};
    ours.ss_sp = signal_stack.data();
    ours.ss_size = signal_stack.size();
    (void)sigaltstack(&ours, nullptr);
  }
  struct sigaction action {};
  action.sa_sigaction = remove_new_file;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  const auto watch = [&](int signal_number) {
    struct sigaction& previous = new_file.previous[static_cast<std::size_t>(signal_number)];
    if (sigaction(signal_number, &action, &previous) == 0 && previous.sa_handler == SIG_IGN) {
      (void)sigaction(signal_number, &previous, nullptr);
    }
  };
  for (const int signal_number : kSentSignals) watch(signal_number);
  for (const int signal_number : kFaultSignals) watch(signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    watch(signal_number);
  }
}

// Signals held back for as long as the object lives.
struct HeldSignals {
  HeldSignals() {
    const sigset_t signals = sent_signals();
    (void)sigprocmask(SIG_BLOCK, &signals, &previous);
  }
  ~HeldSignals() { (void)sigprocmask(SIG_SETMASK, &previous, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
  HeldSignals(HeldSignals&&) = delete;
  HeldSignals& operator=(HeldSignals&&) = delete;
  sigset_t previous{};
};

void forget_new_file(const Folder& folder, const std::string& name) {
  if (new_file.folder.load() == descriptor(folder) && name == new_file.name.data()) {
    new_file.folder.store(-1);
  }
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

Error too_many_links() { return error_from(ELOOP); }

void close_handle(NativeHandle handle) noexcept { (void)close(static_cast<int>(handle)); }

Error close_file(File& file) {
  // The descriptor is gone after close whatever it returns; it is never retried.
  const int result = close(descriptor(file));
  file.handle = kNoHandle;
  return result == 0 || errno == EINTR ? Error{} : last_error();
}

FileIdentity identity_of(const File& file) {
  struct stat status {};
  return fstat(descriptor(file), &status) == 0 ? identity_from(status) : FileIdentity{};
}

Entry entry_of(const File& file) {
  struct stat status {};
  return fstat(descriptor(file), &status) == 0 ? entry_from(status) : Entry{};
}

Error open_for_reading(const char* path, File& file) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer before fstat can refuse it.
  const int opened = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (opened < 0) return last_error();
  File candidate(opened);
  struct stat status {};
  if (fstat(opened, &status) != 0) return last_error();
  if (S_ISDIR(status.st_mode)) return {Problem::is_folder, EISDIR};
  if (!S_ISREG(status.st_mode)) return {Problem::not_regular_file, 0};
  // Of the flags F_SETFL can change, the file was opened with O_NONBLOCK alone.
  (void)fcntl(opened, F_SETFL, 0);
  file = std::move(candidate);
  return {};
}

ReadResult read_bytes(const File& file, std::span<char> buffer) {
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

std::vector<std::string> folder_names(const std::string& path) {
  std::vector<std::string> names;
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) return names;
  while (const dirent* entry = readdir(folder)) names.emplace_back(entry->d_name);
  (void)closedir(folder);
  return names;
}

Error write_bytes(const File& file, std::span<const char> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor(file), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return last_error();
    if (written == 0) return error_from(ENOSPC);
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

Error empty_file(const File& file) {
  return ftruncate(descriptor(file), 0) == 0 ? Error{} : last_error();
}

Error split_path(const std::string& path, std::string& folder, std::string& name) {
  if (path.empty()) return error_from(ENOENT);
  const std::size_t slash = path.find_last_of('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.empty() ? Error{Problem::no_such_folder, ENOTDIR} : Error{};
}

Error open_folder(const Folder* base, const std::string& path, Folder& folder) {
  const int opened = openat(base != nullptr ? descriptor(*base) : AT_FDCWD, path.c_str(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) return folder_error(errno);
  folder.file = File(opened);
  folder.path = path;
  return {};
}

Error look_at_path(const char* path, Entry& entry) {
  struct stat status {};
  if (stat(path, &status) == 0) {
    entry = entry_from(status);
    return {};
  }
  entry = {};
  return errno == ENOENT ? Error{} : folder_error(errno);
}

Error look_at(const Folder& folder, const std::string& name, Entry& entry) {
  struct stat status {};
  if (fstatat(descriptor(folder), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    entry = entry_from(status);
    return {};
  }
  entry = {};
  return errno == ENOENT ? Error{} : last_error();
}

Error follow_link(const Folder& folder, const std::string& name, std::string& target) {
  std::array<char, 4096> text{};
  const ssize_t length = readlinkat(descriptor(folder), name.c_str(), text.data(), text.size());
  if (length < 0) return last_error();
  if (static_cast<std::size_t>(length) >= text.size()) return error_from(ENAMETOOLONG);
  target.assign(text.data(), static_cast<std::size_t>(length));
  return {};
}

Error may_write(const Folder& folder, const std::string& name) {
  // The kernel's own answer, access control lists, read-only mounts and root included.
  return faccessat(descriptor(folder), name.c_str(), W_OK, AT_EACCESS) == 0 ? Error{}
                                                                            : last_error();
}

bool renames_over(const Folder& folder, const std::string& name) {
  constexpr unsigned kWanted = STATX_MODE | STATX_UID | STATX_MNT_ID;
  struct statx folder_status {};
  struct statx file_status {};
  if (statx(descriptor(folder), "", AT_EMPTY_PATH, kWanted, &folder_status) != 0 ||
      statx(descriptor(folder), name.c_str(), AT_SYMLINK_NOFOLLOW, kWanted, &file_status) != 0) {
    return true;  // the rename itself will tell
  }
  // In a sticky folder only the file's owner, the folder's owner or root may replace it.
  const uid_t user = geteuid();
  if ((folder_status.stx_mode & S_ISVTX) != 0 && user != 0 && file_status.stx_uid != user &&
      folder_status.stx_uid != user) {
    return false;
  }
  // A file mounted over the name sits on a mount of its own (on a file system of its
  // own, where the kernel tells no mount).
  if ((folder_status.stx_mask & file_status.stx_mask & STATX_MNT_ID) != 0) {
    return folder_status.stx_mnt_id == file_status.stx_mnt_id;
  }
  return folder_status.stx_dev_major == file_status.stx_dev_major &&
         folder_status.stx_dev_minor == file_status.stx_dev_minor;
}

Error create_new_file(const Folder& folder, const std::string& name, bool private_file,
                      File& file) {
  if (name.size() >= new_file.name.size()) return error_from(ENAMETOOLONG);
  // No signal may fall between creating the file and noting it for removal.
  const HeldSignals held;
  const int opened =
      openat(descriptor(folder), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
             private_file ? 0600 : 0666);
  if (opened < 0) return last_error();
  file = File(opened);
  std::copy_n(name.c_str(), name.size() + 1, new_file.name.data());
  new_file.folder.store(descriptor(folder));
  watch_signals();
  return {};
}

void copy_what_it_had(const Folder& folder, const std::string& name, const File& file) {
  const int to = descriptor(file);
  struct stat status {};
  File old(openat(descriptor(folder), name.c_str(),
                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  const bool readable = old && fstat(descriptor(old), &status) == 0 && S_ISREG(status.st_mode);
  if (!readable && fstatat(descriptor(folder), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    // Gone meanwhile: the permissions a new file gets, by the mask (read by setting it).
    const mode_t mask = umask(0);
    (void)umask(mask);
    (void)fchmod(to, 0666 & ~mask);
    return;
  }
  // Group first: a member of the file's group may give it that group, only root an owner.
  struct stat created {};
  if (fstat(to, &created) == 0 && created.st_gid != status.st_gid) {
    (void)fchown(to, static_cast<uid_t>(-1), status.st_gid);
  }
  if (created.st_uid != status.st_uid) (void)fchown(to, status.st_uid, static_cast<gid_t>(-1));
  const bool attributes_copied = readable && copy_attributes(descriptor(old), to);
  // With an access list, the group bits of the mode are the list's mask; a list that
  // could not be copied must not leave the mask to the owning group.
  const mode_t group_bits = attributes_copied ? 0 : S_IRWXG;
  (void)fchmod(to, status.st_mode & 0777 & ~group_bits);
}

Error keep_new_file(File& file) { return close_file(file); }

Error rename_over(const Folder& folder, const std::string& from, const std::string& to) {
  if (renameat(descriptor(folder), from.c_str(), descriptor(folder), to.c_str()) != 0) {
    return last_error();
  }
  forget_new_file(folder, from);
  return {};
}

Error rename_to_free_name(const Folder& folder, const std::string& from, const std::string& to) {
  const int in = descriptor(folder);
  if (renameat2(in, from.c_str(), in, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL) return last_error();
    // A file system that knows no such rename: a second link fails just as well on a
    // name that is taken, and the new file's own name goes after it.
    if (linkat(in, from.c_str(), in, to.c_str(), 0) != 0) return last_error();
    (void)unlinkat(in, from.c_str(), 0);
  }
  forget_new_file(folder, from);
  return {};
}

void remove_file(const Folder& folder, const std::string& name) {
  (void)unlinkat(descriptor(folder), name.c_str(), 0);
  forget_new_file(folder, name);
}

Error open_in_place(const char* path, File& file) {
  const int opened = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (opened < 0) return last_error();
  file = File(opened);
  return {};
}

Error open_in_place(const Folder& folder, const std::string& name, File& file) {
  // O_NONBLOCK: a FIFO put under the name meanwhile must not make the run wait.
  const int opened = openat(descriptor(folder), name.c_str(),
                            O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (opened < 0) return last_error();
  file = File(opened);
  (void)fcntl(opened, F_SETFL, 0);
  return {};
}

void hold_interruptions() {
  const sigset_t signals = sent_signals();
  (void)sigprocmask(SIG_BLOCK, &signals, nullptr);
}

}  // namespace platform
