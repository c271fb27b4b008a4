// The process on Windows: the command line read as UTF-16 and handed on as UTF-8, so
// that no name is squeezed through the ANSI code page, and console bytes written
// with WriteFile, which translates nothing; names meant for a console are converted
// to its code page first.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "platform/native.hpp"
#include "platform/process.hpp"
#include "platform/text_windows.hpp"

namespace platform {

void native::prepare_process() {
  // No "insert a disk" or "file system error" boxes: a scheduled task has nobody to
  // click them, and every failure is reported by the program itself.
  (void)SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

Error native::open_own_descriptor(int number, File& file) {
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

bool native::own_descriptor_identity(int number, FileIdentity& identity) {
  File own;
  if (native::open_own_descriptor(number, own)) return false;
  identity = native::identity_of(own);
  return identity != FileIdentity{};
}

void native::write_console(Stream stream, std::string_view bytes) {
  const HANDLE console = GetStdHandle(stream == Stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (console == nullptr || console == INVALID_HANDLE_VALUE) return;
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
    if (WriteFile(console, bytes.data(), count, &written, nullptr) == 0 || written == 0) return;
    bytes.remove_prefix(written);
  }
}

std::string native::console_text(Stream stream, std::string_view text) {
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

bool native::output_and_error_share_terminal() {
  // A process has one console at most: two handles that are consoles are that one.
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0 &&
         GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

Arguments native::command_line(int argc, char** argv) {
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

bool native::console_of_its_own() {
  // Explorer gives a program started from it a console of its own; cmd shares its.
  std::array<DWORD, 2> processes{};
  return GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())) == 1;
}

namespace {

// A process's parent and the name of its program file, as the system's list of
// processes gives them.
struct ProcessEntry {
  DWORD parent = 0;
  std::wstring program;
};

bool process_entry(DWORD process, ProcessEntry& entry) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W found{};
  found.dwSize = sizeof found;
  bool known = false;
  for (BOOL more = Process32FirstW(snapshot, &found); more != 0 && !known;
       more = Process32NextW(snapshot, &found)) {
    if (found.th32ProcessID != process) continue;
    entry = {found.th32ParentProcessID, found.szExeFile};
    known = true;
  }
  (void)CloseHandle(snapshot);
  return known;
}

}  // namespace

bool native::window_opened_by_a_person(bool under_batch_file) {
  // A key can be pressed only where standard input is the window.
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) == 0) return false;
  std::array<DWORD, 4> processes{};
  const DWORD count = GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size()));
  if (count != (under_batch_file ? 2U : 1U)) return false;
  ProcessEntry self;
  if (!process_entry(GetCurrentProcessId(), self)) return false;
  DWORD opener = self.parent;
  if (under_batch_file) {
    // The window's other process is the command interpreter that runs the batch file.
    const DWORD other = processes[0] == GetCurrentProcessId() ? processes[1] : processes[0];
    ProcessEntry interpreter;
    if (other != self.parent || !process_entry(other, interpreter)) return false;
    opener = interpreter.parent;
  }
  ProcessEntry started_by;
  return process_entry(opener, started_by) &&
         CompareStringOrdinal(started_by.program.c_str(), -1, L"explorer.exe", -1, TRUE) ==
             CSTR_EQUAL;
}

void native::wait_for_key(std::chrono::seconds limit) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE || GetConsoleMode(input, &mode) == 0) {
    return;
  }
  (void)FlushConsoleInputBuffer(input);
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(limit.count()) * 1000;
  for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
    if (WaitForSingleObject(input, static_cast<DWORD>(deadline - now)) != WAIT_OBJECT_0) return;
    INPUT_RECORD record{};
    DWORD read = 0;
    if (ReadConsoleInputW(input, &record, 1, &read) == 0 || read == 0) return;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown != 0) return;
  }
}

std::string native::text_of_system_code_page(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  if (length <= 0) return std::string(bytes);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  (void)MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), length);
  return to_utf8(wide);
}

std::string native::local_date_and_time() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::array<char, 32> text{};
  const int length =
      std::snprintf(text.data(), text.size(), "%04u-%02u-%02u %02u:%02u:%02u", now.wYear,
                    now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
  return {text.data(), static_cast<std::size_t>(length > 0 ? length : 0)};
}

bool slash_options() { return true; }

namespace {

BOOL WINAPI ignore_interruption(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

// Whether Ctrl+C and Ctrl+Break are held back now.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): one process's state
bool holding = false;

}  // namespace

bool native::hold_signals() {
  if (holding) return false;
  holding = SetConsoleCtrlHandler(ignore_interruption, TRUE) != 0;
  return holding;
}

void native::release_signals() {
  if (!holding) return;
  holding = false;
  (void)SetConsoleCtrlHandler(ignore_interruption, FALSE);
}

// A new file marked to be deleted with its handle needs nobody to take it away.
void native::remove_at_signal(const Folder& /*folder*/, const std::string& /*name*/,
                              FileIdentity /*identity*/) {}

void native::forget_at_signal() {}

}  // namespace platform
