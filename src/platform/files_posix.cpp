// Files on POSIX systems: descriptors, fstat identities, and the invoice written to a
// temporary file in the target's folder and renamed over the target.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string_view>

#include "platform/files.hpp"

namespace platform {
namespace {

// Links followed from the output path before giving up, as the kernel's own limit.
constexpr int kMaxLinks = 40;
constexpr int kTemporaryNameAttempts = 100;
// Looks at the output path before a changing file there counts as a link the kernel
// resolves by other means: no other program replaces a file at the moment of each of
// 100 looks.
constexpr int kMaxOutputLooks = 100;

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
    default:
      return Problem::other;
  }
}

Error error_from(int code) { return {problem_of(code), code}; }
Error last_error() { return error_from(errno); }

// A missing entry on the way to the target: the folder is what is missing.
Error folder_error(int code) {
  return code == ENOENT ? Error{Problem::no_such_folder, code} : error_from(code);
}

FileIdentity identity_from(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

int descriptor(const File& file) { return static_cast<int>(file.handle); }

// The path's folder part ("." when there is none) and its last name.
std::pair<std::string, std::string> split_path(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return {".", std::string(path)};
  const std::string_view folder = path.substr(0, slash);
  return {folder.empty() ? "/" : std::string(folder), std::string(path.substr(slash + 1))};
}

constexpr std::array kCleanupSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The temporary file of a run, known to the signal handler, which removes it when
// the run is interrupted (Ctrl+C, kill, a closed terminal).
struct PendingTemporary {
  std::atomic<int> folder{-1};
  std::array<char, 64> name{};
  std::array<bool, kCleanupSignals.size()> watched{};  // per cleanup signal: handler is ours
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the handler's only way in
PendingTemporary pending;

extern "C" void remove_temporary_and_die(int signal_number) {
  const int folder = pending.folder.load();
  if (folder >= 0) (void)unlinkat(folder, pending.name.data(), 0);
  (void)std::signal(signal_number, SIG_DFL);
  (void)std::raise(signal_number);
}

// The cleanup signals held back while the temporary file is created and its watch
// set up, so that no interruption falls between the two.
struct HeldSignals {
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal_number : kCleanupSignals) sigaddset(&held, signal_number);
    (void)sigprocmask(SIG_BLOCK, &held, &previous);
  }
  ~HeldSignals() { (void)sigprocmask(SIG_SETMASK, &previous, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
  HeldSignals(HeldSignals&&) = delete;
  HeldSignals& operator=(HeldSignals&&) = delete;
  sigset_t previous{};
};

void watch_temporary(const OutputFile& output) {
  std::copy_n(output.temporary_name.c_str(),
              std::min(output.temporary_name.size() + 1, pending.name.size()), pending.name.data());
  pending.folder.store(descriptor(output.folder));
  struct sigaction action {};
  action.sa_handler = remove_temporary_and_die;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kCleanupSignals.size(); ++i) {
    struct sigaction previous {};
    if (sigaction(kCleanupSignals[i], &action, &previous) != 0) continue;
    pending.watched[i] = true;
    // A signal the caller chose to ignore (nohup) stays ignored. It is held back
    // meanwhile, and one that came in is dropped when its action becomes SIG_IGN.
    if (previous.sa_handler == SIG_IGN) {
      (void)sigaction(kCleanupSignals[i], &previous, nullptr);
      pending.watched[i] = false;
    }
  }
}

void stop_watching_temporary() {
  for (std::size_t i = 0; i < kCleanupSignals.size(); ++i) {
    if (pending.watched[i]) (void)std::signal(kCleanupSignals[i], SIG_DFL);
    pending.watched[i] = false;
  }
  pending.folder.store(-1);
}

// A name no other run picks at the same moment: the process number and a clock
// reading, with the attempt mixed in. O_EXCL makes a clash an error, never a sharing.
std::string temporary_name(int attempt) {
  const auto ticks =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const std::uint64_t mix = (static_cast<std::uint64_t>(getpid()) << 32) ^ ticks ^
                            (static_cast<std::uint64_t>(attempt) * 0x9E3779B97F4A7C15U);
  std::string name = ".invoice-export-";
  for (int shift = 60; shift >= 0; shift -= 4) {
    name.push_back("0123456789abcdef"[(mix >> shift) & 0xF]);
  }
  return name + ".tmp";
}

// Opens the folder of a path, following whatever links lead there.
Error open_folder(int base, const std::string& path, File& folder) {
  const int opened = openat(base, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) return folder_error(errno);
  folder = File(opened);
  return {};
}

bool same_as_working_folder(const File& folder) {
  struct stat here {};
  struct stat there {};
  return stat(".", &here) == 0 && fstat(descriptor(folder), &there) == 0 &&
         identity_from(here) == identity_from(there);
}

// Opens the target itself, the way any program opens a device, FIFO or terminal. A
// regular file reached this way is not emptied yet: that waits for the first write,
// after every table has been opened and checked against it.
Error open_in_place(const char* path, OutputFile& output) {
  const int opened = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (opened < 0) return last_error();
  output.file = File(opened);
  struct stat status {};
  if (fstat(opened, &status) == 0 && S_ISREG(status.st_mode)) {
    output.target_exists = true;
    output.target = identity_from(status);
    output.empty_before_writing = true;
  }
  return {};
}

}  // namespace

std::string system_words(int code) { return std::strerror(code); }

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

std::vector<std::string> working_folder_names() {
  std::vector<std::string> names;
  DIR* folder = opendir(".");
  if (folder == nullptr) return names;
  while (const dirent* entry = readdir(folder)) names.emplace_back(entry->d_name);
  (void)closedir(folder);
  return names;
}

namespace {

// One look at the output path for prepare_output. First what the kernel finds there,
// then a walk to it name by name; look_again (with nothing opened) when the two found
// different regular files and may_look_again allows another look.
struct OutputLook {
  Error error;
  bool look_again = false;
};

OutputLook look_at_output(const char* path, OutputFile& output, bool may_look_again) {
  const std::string_view whole(path);
  if (whole.empty()) return {{Problem::no_such_file, ENOENT}};

  // What the kernel finds at the path, links followed. Anything but a regular file,
  // or nothing, is written in place (a device, FIFO or terminal, /dev/stdout too).
  struct stat followed {};
  const bool exists = stat(path, &followed) == 0;
  if (!exists && errno != ENOENT) return {folder_error(errno)};
  if (exists && S_ISDIR(followed.st_mode)) return {{Problem::is_folder, EISDIR}};
  if (exists && !S_ISREG(followed.st_mode)) return {open_in_place(path, output)};
  if (whole.back() == '/') return {{Problem::no_such_folder, ENOTDIR}};

  // Follow the links of the last name one by one, holding the folder each leads to
  // open, so that renaming folders or swapping links from now on cannot move the
  // target: the invoice goes to this folder under this name.
  auto [folder_path, name] = split_path(whole);
  if (Error error = open_folder(AT_FDCWD, folder_path, output.folder)) return {error};
  for (int links = 0;; ++links) {
    if (name == "." || name == "..") return {{Problem::is_folder, EISDIR}};
    struct stat status {};
    if (fstatat(descriptor(output.folder), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return {last_error()};
      break;  // nothing there yet: a new file of that name
    }
    if (!S_ISLNK(status.st_mode)) {
      if (S_ISDIR(status.st_mode)) return {{Problem::is_folder, EISDIR}};
      output.target_exists = true;
      output.target = identity_from(status);
      break;
    }
    if (links == kMaxLinks) return {error_from(ELOOP)};
    std::array<char, 4096> target{};
    const ssize_t length =
        readlinkat(descriptor(output.folder), name.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
      return {error_from(length < 0 ? errno : ENAMETOOLONG)};
    }
    const std::string_view link(target.data(), static_cast<std::size_t>(length));
    if (link.empty() || link.back() == '/') return {{Problem::is_folder, EISDIR}};
    auto [link_folder, link_name] = split_path(link);
    File next;
    if (Error error = open_folder(descriptor(output.folder), link_folder, next)) return {error};
    output.folder = std::move(next);
    name = std::move(link_name);
  }

  if (exists && (!output.target_exists || output.target != identity_from(followed))) {
    // Two different files at the two looks: most likely another program put a new file
    // in place of the old one in between (another run finishing its invoice), and the
    // path deserves another look rather than being written in place.
    if (output.target_exists && may_look_again) return {{}, true};
    // A link the kernel resolves by other means than its text (/proc/self/fd/N of a
    // deleted file) leads elsewhere than the walk above: such an output is written in
    // place, where the kernel finds it.
    output.folder.reset();
    output.target_exists = false;
    return {open_in_place(path, output)};
  }
  output.target_name = std::move(name);
  output.in_working_folder = same_as_working_folder(output.folder);
  return {};
}

}  // namespace

Error prepare_output(const char* path, OutputFile& output) {
  for (int look = 1;; ++look) {
    output = OutputFile{};
    const OutputLook result = look_at_output(path, output, look < kMaxOutputLooks);
    if (!result.look_again) return result.error;
  }
}

Error create_output(OutputFile& output) {
  if (output.file) return {};  // opened in place by prepare_output
  const int folder = descriptor(output.folder);
  struct stat existing {};
  const bool replacing =
      fstatat(folder, output.target_name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(existing.st_mode);

  int opened = -1;
  int create_error = 0;
  const HeldSignals held;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && opened < 0; ++attempt) {
    output.temporary_name = temporary_name(attempt);
    opened = openat(folder, output.temporary_name.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    create_error = errno;
    if (opened < 0 && create_error != EEXIST) break;
  }
  if (opened >= 0) {
    output.file = File(opened);
    watch_temporary(output);
    if (replacing) {
      // The new file takes the place of the old one: its owner, where this user may
      // give it, and its permissions.
      if (existing.st_uid != geteuid() || existing.st_gid != getegid()) {
        (void)fchown(opened, existing.st_uid, existing.st_gid);
      }
      (void)fchmod(opened, existing.st_mode & 0777);
    }
    return {};
  }
  output.temporary_name.clear();

  // A folder that takes no new file: an existing file there is written in place,
  // emptied only at the first write, once every table is open and checked.
  if (replacing && (create_error == EACCES || create_error == EPERM)) {
    const int in_place =
        openat(folder, output.target_name.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (in_place < 0) return last_error();
    output.file = File(in_place);
    output.target = identity_of(output.file);
    output.empty_before_writing = true;
    return {};
  }
  return folder_error(create_error);
}

Error write_bytes(OutputFile& output, std::span<const char> bytes) {
  if (output.empty_before_writing) {
    if (ftruncate(descriptor(output.file), 0) != 0) return last_error();
    output.empty_before_writing = false;
  }
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor(output.file), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return last_error();
    if (written == 0) return error_from(ENOSPC);
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

Error commit_output(OutputFile& output) {
  Error error;
  if (output.empty_before_writing) error = write_bytes(output, {});
  const Error closed = close_file(output.file);
  if (!error) error = closed;
  if (!error && !output.temporary_name.empty() &&
      renameat(descriptor(output.folder), output.temporary_name.c_str(), descriptor(output.folder),
               output.target_name.c_str()) != 0) {
    error = last_error();
  }
  if (error) {
    discard_output(output);
    return error;
  }
  stop_watching_temporary();
  output.temporary_name.clear();
  return {};
}

void discard_output(OutputFile& output) {
  output.file.reset();
  if (!output.temporary_name.empty()) {
    (void)unlinkat(descriptor(output.folder), output.temporary_name.c_str(), 0);
    output.temporary_name.clear();
  }
  stop_watching_temporary();
}

}  // namespace platform
