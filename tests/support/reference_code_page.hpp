// The system's own conversion between code pages, as an independent reference for the
// program's tables: iconv on Linux, MultiByteToWideChar and WideCharToMultiByte on
// Windows. One implementation per system (reference_code_page_posix.cpp,
// reference_code_page_windows.cpp), chosen by the build.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fixture {

// Code pages by Windows' numbers: 437, 850, 852, 1250, 1252, and this one for UTF-8.
constexpr unsigned kReferenceUtf8 = 65001;

// text converted from code page from into code page to, or nothing when a byte of text
// is no character of from or a character has no bytes in to (never a substitute such
// as '?' or a look-alike letter).
std::optional<std::string> reference_convert(unsigned from, unsigned to, std::string_view text);

}  // namespace fixture
