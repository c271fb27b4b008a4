// The reference conversion through Windows' own code page tables.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "reference_code_page.hpp"

namespace fixture {

std::optional<std::string> reference_convert(unsigned from, unsigned to, std::string_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  std::wstring wide(text.size(), L'\0');  // never more UTF-16 units than bytes here
  const int wide_length =
      MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), size);
  if (wide_length == 0) {
    // A code page Windows lacks must fail the tests, not answer "not convertible".
    if (GetLastError() != ERROR_NO_UNICODE_TRANSLATION) {
      std::fprintf(stderr, "MultiByteToWideChar cannot read code page %u\n", from);
      std::abort();
    }
    return std::nullopt;
  }
  wide.resize(static_cast<std::size_t>(wide_length));
  // Windows fills the bytes a code page leaves undefined (0x81 of 1250 and 1252 among
  // them) with the C1 control of the same number rather than report them; no byte of
  // these code pages stands for a C1 control.
  if (from != kReferenceUtf8) {
    for (const wchar_t c : wide) {
      if (c >= 0x80 && c <= 0x9F) return std::nullopt;
    }
  }
  std::string out(4 * wide.size(), '\0');
  const int out_size = static_cast<int>(out.size());
  BOOL used_default = FALSE;
  const int length = to == kReferenceUtf8
                         ? WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(),
                                               wide_length, out.data(), out_size, nullptr, nullptr)
                         // Without best fit, a character the target lacks becomes the default
                         // character and is reported, rather than a look-alike (a for ą).
                         : WideCharToMultiByte(to, WC_NO_BEST_FIT_CHARS, wide.data(), wide_length,
                                               out.data(), out_size, nullptr, &used_default);
  if (length == 0) {
    std::fprintf(stderr, "WideCharToMultiByte cannot write code page %u\n", to);
    std::abort();
  }
  if (used_default) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

}  // namespace fixture
