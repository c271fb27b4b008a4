// The code pages the sales program stores its texts in, and the conversion of a text
// from one of them into another code page or into UTF-8, byte by byte through a table
// built once per run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace invoice_export {

// The single-byte code pages a table's texts may be in, each with ASCII at 0x00-0x7F
// and its own characters at 0x80-0xFF, and UTF-8, which texts may be converted into
// but which no table is read in. Mazovia is code page 437 with eighteen Polish letters
// in place of other characters, as older DOS programs wrote them.
enum class CodePage : std::uint8_t { cp852, mazovia, cp1250, cp437, cp850, cp1252, utf8 };

// The code page of a name as a user writes it, in any letter case: "cp852", "mazovia",
// "cp1250", "cp437", "cp850", "cp1252" or "utf-8". Nothing for any other name.
std::optional<CodePage> code_page_named(std::string_view name);

// The name of a code page as code_page_named takes it, in lower case.
std::string_view code_page_name(CodePage page);

// The code page a table header's language driver byte (table::TableHeader) names; nothing for a
// byte that names no code page this program knows (0 among them, which most writers leave there).
std::optional<CodePage> code_page_of_language_driver(unsigned char mark);

// The most bytes one byte of a table's text becomes: three, for a character of UTF-8
// between U+0800 and U+FFFF, which holds every character of these code pages.
constexpr std::size_t kMaxBytesPerByte = 3;

// What one byte of the source becomes in the target: the first count of bytes. A count
// of 0 marks a byte that cannot be converted: the source defines no character there,
// or the target has no byte for its character.
struct TargetBytes {
  std::array<char, kMaxBytesPerByte> bytes;
  std::uint8_t count;
};

// A conversion from one code page into another, made once per run by make_conversion
// and then read for every byte converted.
struct Conversion {
  std::array<TargetBytes, 256> of_byte;  // indexed by the source byte
  // The most bytes any byte becomes: 1 into a single-byte code page, 2 or 3 into
  // UTF-8. A value of n bytes needs room for max_bytes_per_byte * n.
  std::size_t max_bytes_per_byte;
  // Source and target are the same code page: every byte stays as it is, one the code
  // page leaves undefined too, so the caller may copy instead of converting.
  bool identity;
};

// The conversion from source into target, or nothing when source is UTF-8, which no
// table is read in. ASCII stays as it is in every conversion.
std::optional<Conversion> make_conversion(CodePage source, CodePage target);

// unconvertible_at of a value all of whose bytes were converted.
constexpr std::size_t kAllConverted = std::string_view::npos;

struct ConvertedValue {
  char* end;                     // just after the last byte written
  std::size_t unconvertible_at;  // index in the value of the byte that stopped the
                                 // conversion, or kAllConverted
};

// Converts value into out, which has room for conversion.max_bytes_per_byte bytes for
// each byte of value (never more than kMaxBytesPerByte), and returns the end of what
// it wrote. The conversion stops at the first byte that cannot be converted, as iconv
// does: out then holds the conversion of the bytes before it, and unconvertible_at
// tells the caller which byte to report. Nothing beyond the returned end is written.
ConvertedValue convert_value(const Conversion& conversion, std::string_view value, char* out);

}  // namespace invoice_export
