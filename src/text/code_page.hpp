// The code pages the sales program stores its texts in, one row of a registry each,
// and the conversion of a text from one of them into another code page or into UTF-8,
// byte by byte through a table built once per run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace text {

// Bytes 0x80-0xFF of a single-byte code page as Unicode code points, 0 where the code
// page defines no character. Bytes 0x00-0x7F are ASCII in every code page here, and
// every character lies below U+10000.
using HighHalf = std::array<char16_t, 128>;

// Room in a registry row: the most names, related names and header marks one code
// page has.
constexpr std::size_t kMaxCodePageNames = 5;
constexpr std::size_t kMaxRelatedNames = 3;
constexpr std::size_t kMaxLanguageDrivers = 4;

// One code page, a row of the registry in code_page.cpp: everything the program knows
// of it. Unused places of names and language_drivers are empty and 0.
struct CodePageRow {
  // The names a user may give it, in lower case and taken in any letter case; the first
  // is the one messages use.
  std::array<std::string_view, kMaxCodePageNames> names = {};
  // Names of code pages this program does not know whose nearest it is, for the hint
  // to a user who gives one ("latin2": cp1250); in lower case.
  std::array<std::string_view, kMaxRelatedNames> related = {};
  // Its characters; null for UTF-8, which texts may be converted into but which no
  // table is read in.
  const HighHalf* characters = nullptr;
  // The language-driver bytes of a table header (table::TableHeader) that name it.
  std::array<unsigned char, kMaxLanguageDrivers> language_drivers = {};
};

// The registry, in the order the usage text and messages list the code pages.
std::span<const CodePageRow> code_page_rows();

// A code page: its row's place in the registry.
struct CodePage {
  std::uint8_t row = 0;
  friend bool operator==(CodePage, CodePage) = default;
};

const CodePageRow& row_of(CodePage page);

// The code page of a name as a user writes it, in any letter case ("cp852", "CP852",
// "852", "Mazovia", "utf8"...). Nothing for a name no row gives.
std::optional<CodePage> code_page_named(std::string_view name);

// The name messages give a code page, in lower case ("cp852").
std::string_view code_page_name(CodePage page);

// Whether a table's texts may be in the code page: every one but UTF-8.
bool is_table_code_page(CodePage page);

// The code page a table header's language-driver byte names; nothing for a byte that
// names no code page this program knows (0 among them, which most writers leave there).
std::optional<CodePage> code_page_of_language_driver(unsigned char mark);

// The names messages give the code pages, in the registry's order, joined by ", " but
// the last two, which last_separator joins ("cp852, ..., cp1252 albo utf-8"): every
// code page, or only those a table may be in.
enum class CodePages : std::uint8_t { all, of_tables };
std::string code_page_list(CodePages which, std::string_view last_separator);

// The code page a name that none of them has probably meant: one of its names spelt
// otherwise ("windows1250", "CP-1250") or within two slips of the keys ("cp1205"), or
// the code page nearest to one this program does not know ("latin2"). Only code pages
// a table may be in, unless which is all. Nothing when none is near, or several are.
std::optional<CodePage> code_page_near(std::string_view name, CodePages which);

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

}  // namespace text
