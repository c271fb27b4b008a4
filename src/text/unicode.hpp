// UTF-8, the program's own text, and the other forms of Unicode text that files saved
// by Windows programs come in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Writes the UTF-8 of code_point (at most U+10FFFF) at out, one to four bytes, and
// returns how many.
constexpr std::size_t kMaxUtf8Length = 4;
std::size_t encode_utf8(char32_t code_point, char* out);

// Appends the UTF-8 of code_point to out, as encode_utf8 writes it.
void append_utf8(std::string& out, char32_t code_point);

// Whether bytes are well-formed UTF-8: no stray continuation byte, no overlong form,
// no surrogate, nothing past U+10FFFF.
bool is_utf8(std::string_view bytes);

// The length of the well-formed UTF-8 sequence of one character that starts at bytes[at]
// (1 for ASCII); 0 where none starts there.
std::size_t utf8_length_at(std::string_view bytes, std::size_t at);

// UTF-16 text, its bytes little-endian or (big_endian) big-endian, as UTF-8. A lone
// surrogate, or a last odd byte, becomes U+FFFD, the replacement character.
std::string utf8_of_utf16(std::string_view bytes, bool big_endian);

}  // namespace text
