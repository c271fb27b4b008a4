// Starts a command line in a console window of its own, as Windows' Explorer starts a
// program or batch file that is double-clicked, and as a sales program's "run after
// export" may start one, waits for it and exits with its exit code. The command line
// is the rest of its own, as it stands. Copied under the name explorer.exe, it stands
// in for Explorer; under another name, for any program.
#include <windows.h>

#include <string>

int main() {
  std::wstring line = GetCommandLineW();
  // Its own name, quoted or not, and the spaces after it.
  std::size_t at = line.starts_with(L'"') ? line.find(L'"', 1) : line.find(L' ');
  at = at == std::wstring::npos ? line.size() : line.find_first_not_of(L' ', at + 1);
  std::wstring command = at == std::wstring::npos ? std::wstring() : line.substr(at);
  if (command.empty()) return 2;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                      nullptr, &startup, &process)) {
    return 3;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
