// The system's own conversion between code pages, as an independent reference for the
// program's tables: iconv on Linux, MultiByteToWideChar and WideCharToMultiByte on
// Windows. One implementation per system (reference_code_page_posix.cpp,
// reference_code_page_windows.cpp), chosen by the build.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "text/code_page.hpp"

namespace fixture {

// Code pages by Windows' numbers: 437, 850, 852, 1250, 1252, and this one for UTF-8.
constexpr unsigned kReferenceUtf8 = 65001;

// The number the reference knows a code page of the program's registry by: the one of
// its names that is all digits ("852"), kReferenceUtf8 for UTF-8, or nothing for a code
// page with no number (Mazovia).
inline std::optional<unsigned> reference_number(const text::CodePageRow& row) {
  if (row.characters == nullptr) return kReferenceUtf8;
  for (const std::string_view name : row.names) {
    if (!name.empty() &&
        std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return static_cast<unsigned>(std::stoul(std::string(name)));
    }
  }
  return std::nullopt;
}

// text converted from code page from into code page to, or nothing when a byte of text
// is no character of from or a character has no bytes in to (never a substitute such
// as '?' or a look-alike letter).
std::optional<std::string> reference_convert(unsigned from, unsigned to, std::string_view text);

}  // namespace fixture
