// Stands in for invoice-export.exe beside the batch file: writes each argument it was
// given on a line of its own, in UTF-8, and exits with 0, so that a test sees exactly
// what the batch file passed to the program.
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <string>

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::string lines;
  for (int index = 1; index < count; ++index) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, arguments[index], -1, nullptr, 0, nullptr, nullptr);
    std::string argument(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, arguments[index], -1, argument.data(), size, nullptr, nullptr);
    argument.pop_back();  // the NUL
    lines += argument + "\r\n";
  }
  LocalFree(arguments);
  DWORD written = 0;
  const BOOL wrote = WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), lines.data(),
                               static_cast<DWORD>(lines.size()), &written, nullptr);
  return wrote && written == lines.size() ? 0 : 1;
}
