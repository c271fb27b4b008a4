// Files on Windows: wide-character file functions on UTF-8 paths, identities from
// volume serial numbers and file indexes, folders held open against renaming, and new
// files that the system deletes with their last handle until they are kept.
#include <windows.h>

#include <algorithm>
#include <string_view>

#include "platform/files.hpp"
#include "platform/native.hpp"
#include "platform/text_windows.hpp"

namespace platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handle_of(const File& file) { return reinterpret_cast<HANDLE>(file.handle); }
NativeHandle as_native(HANDLE handle) { return reinterpret_cast<NativeHandle>(handle); }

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
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return Problem::already_exists;
    case ERROR_CANT_RESOLVE_FILENAME:
      return Problem::too_many_links;
    default:
      return Problem::other;
  }
}

Error error_from(DWORD code) { return {problem_of(code), static_cast<int>(code)}; }
Error last_error() { return error_from(GetLastError()); }

// A missing file on the way to a folder: the folder is what is missing.
Error folder_error(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND ? Error{Problem::no_such_folder, static_cast<int>(code)}
                                      : error_from(code);
}

bool is_folder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

FileIdentity identity_from(const BY_HANDLE_FILE_INFORMATION& information) {
  return {information.dwVolumeSerialNumber,
          std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}

FileIdentity identity_of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(handle, &information) == 0) return {};
  return identity_from(information);
}

// What an open handle is; a name-surrogate reparse point (a symbolic link or junction)
// opened as itself is a link.
Entry entry_of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  const FileIdentity identity = identity_of_handle(handle);
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_PIPE) return {EntryKind::pipe, identity};
  if (type != FILE_TYPE_DISK) return {EntryKind::other, identity};
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (known && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) != 0 &&
      IsReparseTagNameSurrogate(tag.ReparseTag)) {
    return {EntryKind::link, identity};
  }
  if (known && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {EntryKind::folder, identity};
  }
  return {EntryKind::file, identity, true};
}

// The version of an open file: its size and the later of when its contents and its
// attributes last changed.
bool version_of_handle(HANDLE handle, FileVersion& version) {
  BY_HANDLE_FILE_INFORMATION information{};
  FILE_BASIC_INFO times{};
  if (GetFileInformationByHandle(handle, &information) == 0 ||
      GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times) == 0) {
    return false;
  }
  version = {identity_from(information),
             std::uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow,
             std::max(times.ChangeTime.QuadPart, times.LastWriteTime.QuadPart)};
  return true;
}

// Opens a file or folder only to learn what it is; no access to its contents.
HANDLE open_to_inspect(const std::wstring& path, DWORD share, DWORD flags = 0) {
  return CreateFileW(path.c_str(), 0, share, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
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

std::wstring path_in(const Folder& folder, const std::string& name) {
  return to_wide(folder.path) + L"\\" + to_wide(name);
}

bool is_absolute(std::wstring_view path) {
  return path.starts_with(L"\\") || path.starts_with(L"/") || (path.size() >= 2 && path[1] == L':');
}

// Marks a new file to be deleted when its handle closes, or lifts the mark. With the
// mark, no way the run ends (a crash, Ctrl+C, the task being killed) leaves it behind.
bool delete_on_close(HANDLE handle, bool deleted) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

Error open_for_writing(const std::wstring& path, DWORD share, DWORD flags, File& file) {
  const HANDLE opened = CreateFileW(path.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | flags, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return last_error();
  file = File(as_native(opened));
  return {};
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

int too_many_links_code() { return ERROR_CANT_RESOLVE_FILENAME; }

void close_handle(NativeHandle handle) noexcept {
  (void)CloseHandle(reinterpret_cast<HANDLE>(handle));
}

Error native::close_file(File& file) {
  const BOOL closed = CloseHandle(handle_of(file));
  file.handle = kNoHandle;
  return closed != 0 ? Error{} : last_error();
}

FileIdentity native::identity_of(const File& file) { return identity_of_handle(handle_of(file)); }

Entry native::entry_of(const File& file) { return entry_of_handle(handle_of(file)); }

Error native::look_at_file(const File& file, Entry& entry) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(handle_of(file)) == FILE_TYPE_DISK &&
      GetFileInformationByHandle(handle_of(file), &information) == 0) {
    return last_error();
  }
  entry = entry_of_handle(handle_of(file));
  return {};
}

Error native::version_of(const File& file, FileVersion& version) {
  return version_of_handle(handle_of(file), version) ? Error{} : last_error();
}

Error native::open_for_reading(const char* path, File& file, FileVersion& version) {
  const std::wstring wide = to_wide(path);
  // Shared for writing and deleting: the sales program may keep its tables open.
  const HANDLE opened = CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED && is_folder(wide)) return {Problem::is_folder, 0};
    return error_from(code);
  }
  File candidate(as_native(opened));
  if (GetFileType(opened) != FILE_TYPE_DISK) return {Problem::not_regular_file, 0};
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(opened, &information) == 0) return last_error();
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {Problem::is_folder, 0};
  }
  if (!version_of_handle(opened, version)) return last_error();
  file = std::move(candidate);
  return {};
}

Error native::lock_for_reading(const File& file) {
  // Shared with other readers, refused while a writer holds any part of the file.
  OVERLAPPED from_start{};
  if (LockFileEx(handle_of(file), LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &from_start) !=
      0) {
    return {};
  }
  const DWORD code = GetLastError();
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
    return {Problem::in_use, static_cast<int>(code)};
  }
  return code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED ? Error{} : error_from(code);
}

ReadResult native::read_bytes(const File& file, std::span<char> buffer) {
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

std::vector<std::string> native::folder_names(const std::string& path,
                                              const std::function<bool(std::string_view)>& wanted) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((to_wide(path) + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = to_utf8(found.cFileName);
    if (wanted(name)) names.push_back(std::move(name));
  } while (FindNextFileW(search, &found) != 0);
  (void)FindClose(search);
  return names;
}

Error native::write_bytes(const File& file, std::span<const char> bytes) {
  while (!bytes.empty()) {
    const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
    DWORD written = 0;
    if (WriteFile(handle_of(file), bytes.data(), count, &written, nullptr) == 0) {
      return last_error();
    }
    if (written == 0) return error_from(ERROR_DISK_FULL);
    bytes = bytes.subspan(written);
  }
  return {};
}

Error native::open_for_appending(const char* path, File& file) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end of the file
  // as it is then. GENERIC_READ, so that the handle can hold a lock.
  const HANDLE opened = CreateFileW(to_wide(path).c_str(), GENERIC_READ | FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return last_error();
  file = File(as_native(opened));
  return {};
}

Error native::cut_file(const File& file) {
  FILE_END_OF_FILE_INFO end{};
  return SetFileInformationByHandle(handle_of(file), FileEndOfFileInfo, &end, sizeof end) != 0
             ? Error{}
             : last_error();
}

Error native::rewind_file(const File& file) {
  const LARGE_INTEGER start{};
  return SetFilePointerEx(handle_of(file), start, nullptr, FILE_BEGIN) != 0 ? Error{}
                                                                            : last_error();
}

Error native::lock_file(const File& file, bool wait) {
  // Every byte the file may ever have, held by no other handle. The lock goes with the
  // handle.
  OVERLAPPED from_start{};
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (LockFileEx(handle_of(file), flags, 0, MAXDWORD, MAXDWORD, &from_start) != 0) {
    return {};
  }
  const DWORD code = GetLastError();
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
    return {Problem::in_use, static_cast<int>(code)};
  }
  // A handle that keeps no locks (a pipe or console redirected by the caller, say).
  return code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED ? Error{} : error_from(code);
}

Error native::sync_file(const File& file) {
  // A pipe or console keeps nothing to flush to a disk.
  if (GetFileType(handle_of(file)) != FILE_TYPE_DISK) return {Problem::unsupported, 0};
  return FlushFileBuffers(handle_of(file)) != 0 ? Error{} : last_error();
}

Error native::split_path(const std::string& path, std::string& folder, std::string& name) {
  const std::wstring given = to_wide(path);
  if (given.empty()) return error_from(ERROR_FILE_NOT_FOUND);
  if (given.back() == L'\\' || given.back() == L'/') {
    return {Problem::no_such_folder, ERROR_PATH_NOT_FOUND};
  }
  const std::wstring full = full_path(given);
  if (full.empty()) return last_error();
  const std::size_t slash = full.find_last_of(L'\\');
  if (slash == std::wstring::npos) return {Problem::no_such_folder, ERROR_PATH_NOT_FOUND};
  const std::wstring last = full.substr(slash + 1);
  // A file of its own, never a stream of another file ("x.dbf:s").
  if (last.empty() || last.find(L':') != std::wstring::npos) return error_from(ERROR_INVALID_NAME);
  std::wstring part = full.substr(0, slash);
  // "C:" alone would be the drive's current folder, not its root.
  if (part.size() == 2 && part[1] == L':') part += L'\\';
  folder = to_utf8(part);
  name = to_utf8(last);
  return {};
}

Error native::open_folder(const Folder* base, const std::string& path, Folder& folder) {
  std::wstring wide = to_wide(path);
  if (base != nullptr && !is_absolute(wide)) wide = to_wide(base->path) + L"\\" + wide;
  std::wstring full = full_path(wide);
  if (full.empty()) return last_error();
  // Open until the run ends, and while open neither renamed nor deleted, unless
  // another program already holds it so.
  HANDLE opened = open_to_inspect(full, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (opened == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
    opened = open_to_inspect(full, kShareAll);
  }
  if (opened == INVALID_HANDLE_VALUE) return folder_error(GetLastError());
  File candidate(as_native(opened));
  if (entry_of_handle(opened).kind != EntryKind::folder) {
    return {Problem::no_such_folder, ERROR_DIRECTORY};
  }
  if (full.back() == L'\\') full.pop_back();
  folder.file = std::move(candidate);
  folder.path = to_utf8(full);
  return {};
}

// Windows writes a rename through to the disk itself (MOVEFILE_WRITE_THROUGH) and has
// no folder to sync.
Error native::sync_folder(const Folder& /*folder*/) { return {Problem::unsupported, 0}; }

Error native::sync_folder_of(const File& /*file*/) { return {Problem::unsupported, 0}; }

bool native::names_stay(const Folder& /*folder*/) { return false; }

bool native::links_are_the_systems(const Folder& /*folder*/) { return false; }

Error native::look_at_path(const char* path, Entry& entry) {
  entry = {};
  const std::wstring full = full_path(to_wide(path));
  if (full.empty()) return last_error();
  // Devices (NUL, CON, COM1, named pipes).
  if (full.starts_with(L"\\\\.\\")) {
    entry.kind = EntryKind::other;
    return {};
  }
  const HANDLE opened = open_to_inspect(full, kShareAll);
  if (opened == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND ? Error{} : folder_error(code);
  }
  const File inspected(as_native(opened));
  entry = entry_of_handle(opened);
  return {};
}

Error native::look_at(const Folder& folder, const std::string& name, Entry& entry) {
  entry = {};
  const HANDLE opened =
      open_to_inspect(path_in(folder, name), kShareAll, FILE_FLAG_OPEN_REPARSE_POINT);
  if (opened == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND ? Error{} : error_from(code);
  }
  const File inspected(as_native(opened));
  entry = entry_of_handle(opened);
  return {};
}

Error native::follow_link(const Folder& folder, const std::string& name, std::string& target) {
  const HANDLE opened = open_to_inspect(path_in(folder, name), kShareAll);
  if (opened == INVALID_HANDLE_VALUE) return last_error();
  const File inspected(as_native(opened));
  const std::wstring resolved = final_path(opened);
  if (resolved.empty()) return last_error();
  target = to_utf8(resolved);
  return {};
}

Error native::open_to_look(const Folder& folder, const std::string& name, bool /*regular_file*/,
                           File& file) {
  const HANDLE opened =
      open_to_inspect(path_in(folder, name), kShareAll, FILE_FLAG_OPEN_REPARSE_POINT);
  if (opened == INVALID_HANDLE_VALUE) return last_error();
  file = File(as_native(opened));
  return {};
}

Error native::may_write(const Folder& /*folder*/, const File& existing) {
  // A device or pipe keeps no permissions of a file: opening it says.
  if (GetFileType(handle_of(existing)) != FILE_TYPE_DISK) return {};
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(handle_of(existing), &information) == 0) return last_error();
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return error_from(ERROR_ACCESS_DENIED);
  }
  // The file's access list: opening the same file for writing, sharing everything,
  // tells what the list allows this user. A program that holds it without sharing
  // is no lack of permission; the rename waits for it.
  const HANDLE writable = ReOpenFile(handle_of(existing), GENERIC_WRITE, kShareAll,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (writable == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    return code == ERROR_SHARING_VIOLATION ? Error{} : error_from(code);
  }
  CloseHandle(writable);
  return {};
}

bool native::renames_over(const Folder& /*folder*/, const File& /*existing*/) { return true; }

bool native::names_own_descriptor(const Folder& /*folder*/, const std::string& /*name*/,
                                  int& /*number*/) {
  return false;
}

std::string native::working_folder() {
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return ".";
  std::wstring name(length, L'\0');
  const DWORD written = GetCurrentDirectoryW(length, name.data());
  if (written == 0 || written >= length) return ".";
  name.resize(written);
  return to_utf8(name);
}

std::string native::full_path_name(const std::string& path) {
  const std::wstring full = full_path(to_wide(path));
  return full.empty() ? path : to_utf8(full);
}

bool is_full_path(std::string_view path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 2 && separator(path[0]) && separator(path[1])) return true;
  return path.size() >= 3 && path[1] == ':' && separator(path[2]);
}

std::string_view path_separators() { return "\\/"; }

std::string_view full_path_form() { return R"(C:\... albo \\serwer\...)"; }

bool native::is_device_name(const char* path) {
  return full_path(to_wide(path)).starts_with(L"\\\\.\\");
}

Error native::backing_file_of(const File& /*device*/, FileIdentity& /*backing*/) {
  return {Problem::unsupported, ERROR_NOT_SUPPORTED};
}

Error native::open_device(const char* path, File& file) {
  const std::wstring full = full_path(to_wide(path));
  if (full.empty()) return last_error();
  return open_for_writing(full, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, file);
}

Error native::open_anew(const File& file, File& own) {
  const HANDLE opened =
      ReOpenFile(handle_of(file), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
  if (opened == INVALID_HANDLE_VALUE) {
    return {Problem::unsupported, static_cast<int>(GetLastError())};
  }
  own = File(as_native(opened));
  return {};
}

Error native::create_unnamed_file(const Folder& /*folder*/, bool /*private_file*/, File& /*file*/) {
  return {Problem::unsupported, ERROR_NOT_SUPPORTED};
}

Error native::name_new_file(const Folder& /*folder*/, const File& /*file*/,
                            const std::string& /*name*/) {
  return {Problem::unsupported, ERROR_NOT_SUPPORTED};
}

Error native::create_new_file(const Folder& folder, const std::string& name, bool /*private_file*/,
                              File& file) {
  // The file takes the permissions its folder gives new files: Windows has no mode
  // of the old file to keep.
  const HANDLE opened =
      CreateFileW(path_in(folder, name).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return last_error();
  file = File(as_native(opened));
  (void)delete_on_close(opened, true);
  return {};
}

void native::copy_owner_mode_and_attributes(const File& /*existing*/, const File& /*file*/) {}

Error native::close_new_file(File& file) {
  const Error kept = delete_on_close(handle_of(file), false) ? Error{} : last_error();
  const Error closed = native::close_file(file);
  return kept ? kept : closed;
}

Error native::rename_over(const Folder& folder, const std::string& from, const std::string& to) {
  const std::wstring target = path_in(folder, to);
  // Done only once on the disk, so that a power cut cannot undo it.
  if (MoveFileExW(path_in(folder, from).c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
    return {};
  }
  const DWORD code = GetLastError();
  // Windows replaces no file that another program holds open, even one shared for
  // deletion (an importer reading it, another run looking at it): "access denied", as
  // a lack of permission would say. Whether this user may write the file was asked
  // when the run began, so here it is a file in use, for the caller to try again.
  const bool held = code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED;
  return held ? Error{Problem::in_use, static_cast<int>(code)} : error_from(code);
}

Error native::rename_to_free_name(const Folder& folder, const std::string& from,
                                  const std::string& to) {
  return MoveFileExW(path_in(folder, from).c_str(), path_in(folder, to).c_str(),
                     MOVEFILE_WRITE_THROUGH) != 0
             ? Error{}
             : last_error();
}

Error native::remove_name(const Folder& folder, const std::string& name) {
  return DeleteFileW(path_in(folder, name).c_str()) != 0 ? Error{} : last_error();
}

Error native::open_in_place(const Folder& folder, const std::string& name, bool /*wait*/,
                            bool /*follow_systems_link*/, File& file) {
  // The name itself, never where a link or junction under it leads.
  File candidate;
  if (const Error error = open_for_writing(path_in(folder, name), FILE_SHARE_READ,
                                           FILE_FLAG_OPEN_REPARSE_POINT, candidate)) {
    return error;
  }
  if (native::entry_of(candidate).kind == EntryKind::link)
    return error_from(ERROR_CANT_RESOLVE_FILENAME);
  file = std::move(candidate);
  return {};
}

std::string native::scratch_folder() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  folder.resize(length <= folder.size() ? length : 0);
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return to_utf8(folder);
}

Error native::create_scratch_file(File& file) {
  std::wstring folder(MAX_PATH + 1, L'\0');
  const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  if (length == 0 || length > folder.size()) return last_error();
  folder.resize(length);
  // Deleted by the system with its handle, however the run ends.
  for (int attempt = 0;; ++attempt) {
    const std::wstring path = folder + L"invoice-export-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(GetTickCount64() + attempt) + L".tmp";
    const HANDLE opened = CreateFileW(
        path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (opened != INVALID_HANDLE_VALUE) {
      file = File(as_native(opened));
      return {};
    }
    if (GetLastError() != ERROR_FILE_EXISTS || attempt == 100) return last_error();
  }
}

}  // namespace platform
