// UTF-8, the program's text, and UTF-16, the text of Windows' file functions.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform {

// Two passes: the first call, given no buffer, returns how many UTF-16 units the text needs, and
// the second fills a string of exactly that length. Passing the size rather than -1 keeps a
// terminating null out of the result.
inline std::wstring to_wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  (void)MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

// The same two passes toward UTF-8: a size query, then the write into a string of that length.
inline std::string to_utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  (void)WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

}  // namespace platform
