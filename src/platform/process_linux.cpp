// The process on Linux: its standard streams, its command line, and the
// signals that are held back or take a temporary file away with the run.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

#include "platform/native.hpp"
#include "platform/process.hpp"

namespace platform {
namespace {

// Signals that end a process by default and that another process, a terminal or a
// limit may send.
constexpr std::array kSentSignals = {SIGHUP,    SIGINT,  SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2,
                                     SIGPIPE,   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
                                     SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
// Those the program itself raises by a fault, which end it too.
constexpr std::array kFaultSignals = {SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

bool is_fault(int signal_number) {
  return std::find(kFaultSignals.begin(), kFaultSignals.end(), signal_number) !=
         kFaultSignals.end();
}

// The kernel's signal mask, one bit per signal from 1 to 64. The C library's own
// functions leave out the two real-time signals it keeps for itself (32 and 33), which
// end a process all the same: the mask is set by the system call itself.
using KernelMask = std::uint64_t;
constexpr KernelMask kEverySignal = ~KernelMask{0};

KernelMask set_mask(int how, KernelMask mask) {
  KernelMask previous = 0;
  (void)syscall(SYS_rt_sigprocmask, how, &mask, &previous, sizeof mask);
  return previous;
}

// The two real-time signals the C library keeps for itself, which end a process by
// default but take no handler through it: bits 32 and 33 of the mask.
constexpr KernelMask kLibrarysSignals = KernelMask{3} << 31;

// What hold_signals found, for release_signals.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): one process's mask
KernelMask mask_before_hold = 0;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
bool holding = false;
// Whether the library's two signals are held back for a temporary file.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
bool holding_librarys_signals = false;

// The standard streams the caller closed, one bit each, as prepare_process found them.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): set once at start
unsigned closed_streams = 0;

// The temporary file a signal takes away: the folder it is in, its name there and
// which file it is.
struct TemporaryFile {
  std::atomic<int> folder{-1};
  std::array<char, 256> name{};
  dev_t device = 0;
  ino_t inode = 0;
  std::array<struct sigaction, NSIG> previous{};  // each signal's action before ours
  bool watching = false;                          // handlers installed
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the handler's only way in
TemporaryFile temporary;

// Removes the temporary file if its name still names it, then lets the signal do what
// it did before: end the process, or reach the handler that was there (a sanitizer's).
extern "C" void remove_temporary_file(int signal_number, siginfo_t* info, void* /*context*/) {
  const int folder = temporary.folder.exchange(-1);
  struct stat status {};
  if (folder >= 0 && fstatat(folder, temporary.name.data(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      status.st_dev == temporary.device && status.st_ino == temporary.inode) {
    (void)unlinkat(folder, temporary.name.data(), 0);
  }
  (void)sigaction(signal_number, &temporary.previous[static_cast<std::size_t>(signal_number)],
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
  if (temporary.watching) return;
  temporary.watching = true;
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t ours{};
    ours.ss_sp = signal_stack.data();
    ours.ss_size = signal_stack.size();
    (void)sigaltstack(&ours, nullptr);
  }
  struct sigaction action {};
  action.sa_sigaction = remove_temporary_file;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  const auto watch = [&](int signal_number) {
    struct sigaction& previous = temporary.previous[static_cast<std::size_t>(signal_number)];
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

}  // namespace

void native::prepare_process() {
  // One call tells which of the three streams are closed: poll marks each number that
  // holds no open file POLLNVAL, and waits for nothing with no events asked and no time
  // given. Should poll itself fail, each is asked alone.
  std::array<pollfd, 3> streams{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}};
  const bool polled = poll(streams.data(), streams.size(), 0) >= 0;
  for (int stream = 0; stream <= 2; ++stream) {
    const bool closed = polled ? (streams[static_cast<std::size_t>(stream)].revents & POLLNVAL) != 0
                               : fcntl(stream, F_GETFD) < 0 && errno == EBADF;
    // open takes the lowest free number: the closed stream's own.
    if (closed) {
      closed_streams |= 1U << stream;
      (void)open("/dev/null", O_RDWR);
    }
  }
  (void)std::signal(SIGPIPE, SIG_IGN);
  // A file past the size limit is a failed write, not a killed program.
  (void)std::signal(SIGXFSZ, SIG_IGN);
}

void native::write_console(Stream stream, std::string_view bytes) {
  const int descriptor = stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO;
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string native::console_text(Stream /*stream*/, std::string_view text) {
  return std::string(text);
}

std::string_view text_line_end() { return "\n"; }

bool native::output_and_error_share_terminal() {
  struct stat output {};
  struct stat error {};
  return isatty(STDOUT_FILENO) == 1 && isatty(STDERR_FILENO) == 1 &&
         fstat(STDOUT_FILENO, &output) == 0 && fstat(STDERR_FILENO, &error) == 0 &&
         output.st_rdev == error.st_rdev;
}

Arguments native::command_line(int argc, char** argv) {
  Arguments arguments;
  for (int i = 0; i < argc; ++i) arguments.values.emplace_back(argv[i]);
  for (const std::string& value : arguments.values) arguments.pointers.push_back(value.c_str());
  arguments.pointers.push_back(nullptr);
  return arguments;
}

bool native::console_of_its_own() { return false; }

bool native::window_opened_by_a_person(bool /*under_batch_file*/) { return false; }

void native::wait_for_key(std::chrono::seconds /*limit*/) {}

std::string native::text_of_system_code_page(std::string_view bytes) { return std::string(bytes); }

std::string native::local_date_and_time() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  std::array<char, 32> text{};
  if (localtime_r(&now, &local) == nullptr) return "?";
  const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &local);
  return {text.data(), length};
}

bool slash_options() { return false; }

Error native::open_own_descriptor(int number, File& file) {
  if (number >= 0 && number <= 2 && (closed_streams & (1U << number)) != 0) {
    return {Problem::other, EBADF};
  }
  const int flags = fcntl(number, F_GETFL);
  if (flags < 0) return {Problem::other, errno};
  if ((flags & O_ACCMODE) == O_RDONLY) return {Problem::other, EBADF};  // not open for writing
  const int copy = fcntl(number, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) return {Problem::other, errno};
  file = File(copy);
  return {};
}

bool native::own_descriptor_identity(int number, FileIdentity& identity) {
  struct stat status {};
  if (fstat(number, &status) != 0) return false;
  identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  return true;
}

bool native::hold_signals() {
  if (holding) return false;
  // SIGKILL and SIGSTOP are the system's, which it never holds back. The library's two
  // signals, if held for a temporary file, are not the caller's mask.
  mask_before_hold = set_mask(SIG_BLOCK, kEverySignal) &
                     ~(holding_librarys_signals ? kLibrarysSignals : KernelMask{0});
  holding = true;
  return true;
}

void native::release_signals() {
  if (!holding) return;
  holding = false;
  (void)set_mask(SIG_SETMASK, mask_before_hold | (holding_librarys_signals ? kLibrarysSignals : 0));
}

void native::remove_at_signal(const Folder& folder, const std::string& name,
                              FileIdentity identity) {
  if (name.size() >= temporary.name.size()) return;
  std::copy_n(name.c_str(), name.size() + 1, temporary.name.data());
  temporary.device = static_cast<dev_t>(identity.device);
  temporary.inode = static_cast<ino_t>(identity.object);
  temporary.folder.store(static_cast<int>(folder.file.handle));
  watch_signals();
  if (!holding_librarys_signals) {
    holding_librarys_signals = true;
    if (!holding) (void)set_mask(SIG_BLOCK, kLibrarysSignals);
  }
}

void native::forget_at_signal() {
  temporary.folder.store(-1);
  if (!holding_librarys_signals) return;
  holding_librarys_signals = false;
  // One that came meanwhile ends the run now, with nothing of it left behind.
  if (!holding) (void)set_mask(SIG_UNBLOCK, kLibrarysSignals);
}

}  // namespace platform
