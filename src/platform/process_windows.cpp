// The process on Windows: the command line read as UTF-16 and handed on as UTF-8, so
// that no name is squeezed through the ANSI code page, and console bytes written
// with WriteFile, which translates nothing; names meant for a console are converted
// to its code page first.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <array>

#include "platform/process.hpp"
#include "platform/text_windows.hpp"

namespace platform {

void prepare_process() {
  // No "insert a disk" or "file system error" boxes: a scheduled task has nobody to
  // click them, and every failure is reported by the program itself.
  (void)SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

Error open_own_descriptor(int number, File& file) {
  const DWORD stream = number == 1 ? STD_OUTPUT_HANDLE : number == 2 ? STD_ERROR_HANDLE : 0;
  const HANDLE standard = stream == 0 ? nullptr : GetStdHandle(stream);
  // A stream the caller did not give the program has no handle.
  if (standard == nullptr || standard == INVALID_HANDLE_VALUE) {
    return {Problem::other, ERROR_INVALID_HANDLE};
  }
  HANDLE copy = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), standard, GetCurrentProcess(), &copy, 0, FALSE,
                      DUPLICATE_SAME_ACCESS) == 0) {
    return {Problem::other, static_cast<int>(GetLastError())};
  }
  file = File(reinterpret_cast<NativeHandle>(copy));
  return {};
}

bool own_descriptor_identity(int number, FileIdentity& identity) {
  File own;
  if (open_own_descriptor(number, own)) return false;
  identity = identity_of(own);
  return identity != FileIdentity{};
}

void write_console(Stream stream, std::string_view bytes) {
  const HANDLE console = GetStdHandle(stream == Stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (console == nullptr || console == INVALID_HANDLE_VALUE) return;
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
    if (WriteFile(console, bytes.data(), count, &written, nullptr) == 0 || written == 0) return;
    bytes.remove_prefix(written);
  }
}

std::string console_text(Stream stream, std::string_view text) {
  const HANDLE handle = GetStdHandle(stream == Stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  // Only a console has a mode; a file, pipe or NUL keeps the program's UTF-8.
  if (GetConsoleMode(handle, &mode) == 0) return std::string(text);
  const UINT code_page = GetConsoleOutputCP();
  if (code_page == CP_UTF8 || code_page == 0) return std::string(text);
  const std::wstring wide = to_wide(text);
  const int size = static_cast<int>(wide.size());
  // "?" rather than a look-alike ("z" for "ź"), which would name another file; a few
  // code pages refuse the flag and convert without it.
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  int length =
      WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) {
    flags = 0;
    length = WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
  }
  if (length <= 0) return std::string(text);
  std::string converted(static_cast<std::size_t>(length), '\0');
  (void)WideCharToMultiByte(code_page, flags, wide.data(), size, converted.data(), length, nullptr,
                            nullptr);
  return converted;
}

std::string_view text_line_end() { return "\r\n"; }

bool output_and_error_share_terminal() {
  // A process has one console at most: two handles that are consoles are that one.
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0 &&
         GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

Arguments command_line(int argc, char** argv) {
  Arguments arguments;
  int count = 0;
  LPWSTR* const wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    for (int i = 0; i < argc; ++i) arguments.values.emplace_back(argv[i]);
  } else {
    for (int i = 0; i < count; ++i) arguments.values.push_back(to_utf8(wide[i]));
    (void)LocalFree(static_cast<HLOCAL>(wide));
  }
  for (const std::string& value : arguments.values) arguments.pointers.push_back(value.c_str());
  arguments.pointers.push_back(nullptr);
  return arguments;
}

bool console_of_its_own() {
  // Explorer gives a program started from it a console of its own; cmd shares its.
  std::array<DWORD, 2> processes{};
  return GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())) == 1;
}

void wait_for_key() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return;
  (void)FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record{};
    DWORD read = 0;
    if (ReadConsoleInputW(input, &record, 1, &read) == 0 || read == 0) return;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown != 0) return;
  }
}

bool slash_options() { return true; }

namespace {

BOOL WINAPI ignore_interruption(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

}  // namespace

void hold_signals() { (void)SetConsoleCtrlHandler(ignore_interruption, TRUE); }

void release_signals() { (void)SetConsoleCtrlHandler(ignore_interruption, FALSE); }

// A new file marked to be deleted with its handle needs nobody to take it away.
void remove_at_signal(const Folder& /*folder*/, const std::string& /*name*/,
                      FileIdentity /*identity*/) {}

void forget_at_signal() {}

}  // namespace platform
