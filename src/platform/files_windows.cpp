// Files on Windows: wide-character file functions on UTF-8 paths, identities from
// volume serial numbers and file indexes, and the invoice written to a temporary file
// in the target's folder that the system deletes unless it is renamed over the target.
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>

#include "platform/files.hpp"
#include "platform/text_windows.hpp"

namespace platform {
namespace {

constexpr int kTemporaryNameAttempts = 100;
// A rename over a file that a reader holds open for a moment is tried again for up
// to about a second before it counts as failed.
constexpr int kRenameAttempts = 20;
constexpr DWORD kRenamePauseMilliseconds = 50;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handle_of(const File& file) { return reinterpret_cast<HANDLE>(file.handle); }
NativeHandle native(HANDLE handle) { return reinterpret_cast<NativeHandle>(handle); }

Problem problem_of(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return Problem::no_such_file;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return Problem::no_such_folder;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return Problem::no_permission;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return Problem::in_use;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return Problem::disk_full;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return Problem::pipe_closed;
    default:
      return Problem::other;
  }
}

Error error_from(DWORD code) { return {problem_of(code), static_cast<int>(code)}; }
Error last_error() { return error_from(GetLastError()); }

// A missing file on the way to the target: the folder is what is missing.
Error folder_error(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND ? Error{Problem::no_such_folder, static_cast<int>(code)}
                                      : error_from(code);
}

bool is_folder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

FileIdentity identity_of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(handle, &information) == 0) return {};
  return {information.dwVolumeSerialNumber,
          std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}

// Opens a file or folder only to learn what it is; no access to its contents.
HANDLE open_to_inspect(const std::wstring& path, DWORD share) {
  return CreateFileW(path.c_str(), 0, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

// The full, normalised path: "." and ".." resolved, "/" as "\", a drive letter in front.
std::wstring full_path(const std::wstring& path) {
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return {};
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  full.resize(written < length ? written : 0);
  return full;
}

// The path of an open file, links and short names resolved.
std::wstring final_path(HANDLE handle) {
  const DWORD length = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
  if (length == 0) return {};
  std::wstring path(length, L'\0');
  const DWORD written =
      GetFinalPathNameByHandleW(handle, path.data(), length, FILE_NAME_NORMALIZED);
  path.resize(written < length ? written : 0);
  return path;
}

std::wstring temporary_name(int attempt) {
  const auto ticks =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const std::uint64_t mix = (std::uint64_t{GetCurrentProcessId()} << 32) ^ ticks ^
                            (static_cast<std::uint64_t>(attempt) * 0x9E3779B97F4A7C15U);
  std::wstring name = L".invoice-export-";
  for (int shift = 60; shift >= 0; shift -= 4) {
    name.push_back(L"0123456789abcdef"[(mix >> shift) & 0xF]);
  }
  return name + L".tmp";
}

// Marks the temporary file to be deleted when its handle closes, or lifts the mark.
// With the mark, no way the run ends (a crash, Ctrl+C, the task being killed) leaves
// the file behind.
bool delete_on_close(HANDLE handle, bool deleted) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

std::wstring temporary_path(const OutputFile& output) {
  return to_wide(output.folder_path) + L"\\" + to_wide(output.temporary_name);
}

std::wstring target_path(const OutputFile& output) {
  return to_wide(output.folder_path) + L"\\" + to_wide(output.target_name);
}

// Opens a device, pipe or console the way any program opens one.
Error open_in_place(const std::wstring& path, OutputFile& output) {
  const HANDLE opened = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return last_error();
  output.file = File(native(opened));
  return {};
}

// Replacing a file that another program holds open without sharing its deletion fails
// as "access denied", as a real lack of permission does; asking to open it for deletion
// with every sharing allowed tells the two apart.
bool held_by_another_program(const std::wstring& path) {
  const HANDLE handle =
      CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

std::string system_words(int code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::wstring words = length == 0 ? L"" : std::wstring(text, length);
  (void)LocalFree(text);
  // The system ends its words with a full stop and a line end; the message has its own.
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' ||
                            words.back() == L' ' || words.back() == L'.')) {
    words.pop_back();
  }
  return words.empty() ? "error " + std::to_string(code) : to_utf8(words);
}

void close_handle(NativeHandle handle) noexcept {
  (void)CloseHandle(reinterpret_cast<HANDLE>(handle));
}

Error close_file(File& file) {
  const BOOL closed = CloseHandle(handle_of(file));
  file.handle = kNoHandle;
  return closed != 0 ? Error{} : last_error();
}

FileIdentity identity_of(const File& file) { return identity_of_handle(handle_of(file)); }

Error open_for_reading(const char* path, File& file) {
  const std::wstring wide = to_wide(path);
  // Shared for writing and deleting: the sales program may keep its tables open.
  const HANDLE opened = CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED && is_folder(wide)) return {Problem::is_folder, 0};
    return error_from(code);
  }
  File candidate(native(opened));
  if (GetFileType(opened) != FILE_TYPE_DISK) return {Problem::not_regular_file, 0};
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(opened, &information) != 0 &&
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {Problem::is_folder, 0};
  }
  file = std::move(candidate);
  return {};
}

ReadResult read_bytes(const File& file, std::span<char> buffer) {
  ReadResult result;
  while (result.count < buffer.size()) {
    const auto wanted =
        static_cast<DWORD>(std::min<std::size_t>(buffer.size() - result.count, 1U << 30));
    DWORD got = 0;
    if (ReadFile(handle_of(file), buffer.data() + result.count, wanted, &got, nullptr) == 0) {
      const DWORD code = GetLastError();
      if (code != ERROR_HANDLE_EOF && code != ERROR_BROKEN_PIPE) result.error = error_from(code);
      break;
    }
    if (got == 0) break;
    result.count += got;
  }
  return result;
}

std::vector<std::string> working_folder_names() {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(L"*", &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(to_utf8(found.cFileName));
  } while (FindNextFileW(search, &found) != 0);
  (void)FindClose(search);
  return names;
}

Error prepare_output(const char* path, OutputFile& output) {
  const std::wstring given = to_wide(path);
  if (given.empty()) return {Problem::no_such_file, ERROR_FILE_NOT_FOUND};
  if (given.back() == L'\\' || given.back() == L'/') {
    return is_folder(given) ? Error{Problem::is_folder, 0}
                            : Error{Problem::no_such_folder, ERROR_PATH_NOT_FOUND};
  }
  // Devices (NUL, CON, COM1, named pipes) are written in place.
  std::wstring full = full_path(given);
  if (full.empty()) return last_error();
  if (full.starts_with(L"\\\\.\\")) return open_in_place(full, output);

  // The file at the path, if there is one: a folder is refused, anything but a file
  // on a disk is written in place, and a link is followed to the file it names.
  const HANDLE existing = open_to_inspect(full, kShareAll);
  if (existing != INVALID_HANDLE_VALUE) {
    const File inspected(native(existing));
    if (GetFileType(existing) != FILE_TYPE_DISK) return open_in_place(full, output);
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(existing, &information) != 0 &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return {Problem::is_folder, 0};
    }
    output.target_exists = true;
    output.target = identity_of_handle(existing);
    if (std::wstring resolved = final_path(existing); !resolved.empty()) full = resolved;
  } else if (const DWORD code = GetLastError(); code != ERROR_FILE_NOT_FOUND) {
    return folder_error(code);
  }

  const std::size_t slash = full.find_last_of(L'\\');
  if (slash == std::wstring::npos) return {Problem::no_such_folder, ERROR_PATH_NOT_FOUND};
  const std::wstring name = full.substr(slash + 1);
  // The invoice is a file of its own, never a stream of another file ("x.dbf:s").
  if (name.empty() || name.find(L':') != std::wstring::npos) return error_from(ERROR_INVALID_NAME);
  std::wstring folder = full.substr(0, slash);
  // "C:" alone would be the drive's current folder, not its root.
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';

  // The folder stays open, and may not be renamed or deleted, until the run ends.
  HANDLE folder_handle = open_to_inspect(folder, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (folder_handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
    folder_handle = open_to_inspect(folder, kShareAll);
  }
  if (folder_handle == INVALID_HANDLE_VALUE) return folder_error(GetLastError());
  output.folder = File(native(folder_handle));
  if (folder.back() == L'\\') folder.pop_back();
  output.folder_path = to_utf8(folder);
  output.target_name = to_utf8(name);

  const HANDLE working = open_to_inspect(L".", kShareAll);
  if (working != INVALID_HANDLE_VALUE) {
    output.in_working_folder = identity_of_handle(working) == identity_of_handle(folder_handle);
    (void)CloseHandle(working);
  }
  return {};
}

Error create_output(OutputFile& output) {
  if (output.file) return {};  // opened in place by prepare_output
  DWORD create_error = 0;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const std::wstring name = temporary_name(attempt);
    output.temporary_name = to_utf8(name);
    const HANDLE opened =
        CreateFileW(temporary_path(output).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened != INVALID_HANDLE_VALUE) {
      output.file = File(native(opened));
      (void)delete_on_close(opened, true);
      return {};
    }
    create_error = GetLastError();
    if (create_error != ERROR_FILE_EXISTS && create_error != ERROR_ALREADY_EXISTS) break;
  }
  output.temporary_name.clear();

  // A folder that takes no new file: an existing file there is written in place,
  // emptied only at the first write, once every table is open and checked.
  if (output.target_exists && create_error == ERROR_ACCESS_DENIED) {
    const HANDLE opened = CreateFileW(target_path(output).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return last_error();
    output.file = File(native(opened));
    output.target = identity_of_handle(opened);
    output.empty_before_writing = true;
    return {};
  }
  return folder_error(create_error);
}

Error write_bytes(OutputFile& output, std::span<const char> bytes) {
  const HANDLE handle = handle_of(output.file);
  if (output.empty_before_writing) {
    LARGE_INTEGER start{};
    if (SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) == 0 || SetEndOfFile(handle) == 0) {
      return last_error();
    }
    output.empty_before_writing = false;
  }
  while (!bytes.empty()) {
    const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
    DWORD written = 0;
    if (WriteFile(handle, bytes.data(), count, &written, nullptr) == 0) return last_error();
    if (written == 0) return error_from(ERROR_DISK_FULL);
    bytes = bytes.subspan(written);
  }
  return {};
}

Error commit_output(OutputFile& output) {
  Error error;
  if (output.empty_before_writing) error = write_bytes(output, {});
  if (!error && !output.temporary_name.empty() && !delete_on_close(handle_of(output.file), false)) {
    error = last_error();
  }
  const Error closed = close_file(output.file);
  if (!error) error = closed;
  if (!error && !output.temporary_name.empty()) {
    const std::wstring from = temporary_path(output);
    const std::wstring to = target_path(output);
    for (int attempt = 0;; ++attempt) {
      if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) break;
      const DWORD code = GetLastError();
      const bool briefly_held = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION;
      if (!briefly_held || attempt + 1 == kRenameAttempts) {
        error = code == ERROR_ACCESS_DENIED && held_by_another_program(to)
                    ? Error{Problem::in_use, static_cast<int>(code)}
                    : error_from(code);
        break;
      }
      Sleep(kRenamePauseMilliseconds);
    }
  }
  if (error) {
    discard_output(output);
    return error;
  }
  output.temporary_name.clear();
  return {};
}

void discard_output(OutputFile& output) {
  output.file.reset();  // a temporary file still marked goes with its handle
  if (!output.temporary_name.empty()) {
    (void)DeleteFileW(temporary_path(output).c_str());
    output.temporary_name.clear();
  }
}

}  // namespace platform
