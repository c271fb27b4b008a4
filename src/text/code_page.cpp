// The code pages' registry and tables, and the conversion built from them.
#include "text/code_page.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>

#include "text/letter_case.hpp"
#include "text/unicode.hpp"

namespace text {
namespace {

// The code pages' characters (HighHalf), eight to a line, each line commented with its
// first byte.
constexpr char16_t kUndefined = 0;

// Code page 852, Central European (DOS).
constexpr HighHalf kCp852 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,  // 80
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,  // 88
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,  // 90
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,  // A0
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,  // B0
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,  // D0
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,  // E0
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,  // E8
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,  // F8
};

// Code page 1250, Central European (Windows).
constexpr HighHalf kCp1250 = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0000, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// Code page 437, the original IBM PC (DOS).
constexpr HighHalf kCp437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Mazovia, as older Polish DOS programs wrote their texts: code page 437 with the 18
// Polish letters in place of other characters (ó, at A2, is where code page 437 has it).
struct Letter {
  unsigned char byte;
  char16_t code_point;
};
constexpr Letter kMazoviaLetters[] = {
    {0x86, 0x0105}, {0x8D, 0x0107}, {0x8F, 0x0104}, {0x90, 0x0118}, {0x91, 0x0119}, {0x92, 0x0142},
    {0x95, 0x0106}, {0x98, 0x015A}, {0x9C, 0x0141}, {0x9E, 0x015B}, {0xA0, 0x0179}, {0xA1, 0x017B},
    {0xA2, 0x00F3}, {0xA3, 0x00D3}, {0xA4, 0x0144}, {0xA5, 0x0143}, {0xA6, 0x017A}, {0xA7, 0x017C},
};  // ą ć Ą Ę ę ł Ć Ś Ł ś Ź Ż ó Ó ń Ń ź ż

constexpr HighHalf with_letters(HighHalf characters, std::span<const Letter> letters) {
  for (const Letter& letter : letters) characters[letter.byte - 0x80] = letter.code_point;
  return characters;
}
constexpr HighHalf kMazovia = with_letters(kCp437, kMazoviaLetters);

// Code page 850, Western European (DOS).
constexpr HighHalf kCp850 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Code page 1252, Western European (Windows).
constexpr HighHalf kCp1252 = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,  // 88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
};

// The registry: a row a code page, its names, its characters and the language-driver
// bytes that name it. Adding a code page takes its table above and its row here.
//
// Byte 29 of a dBASE table's header names the language driver the table was written
// with: a number dBASE and FoxPro give each language and code page. The bytes here are
// the ones the published tables of those language drivers give these code pages: 0x64
// Eastern European MS-DOS and 0x23 Polish OEM (852), 0x69 Mazovia (Polish) MS-DOS, 0xC8
// Eastern European Windows (1250), 0x01 U.S. MS-DOS and 0x1B English OEM (U.S.) (437),
// 0x02 International MS-DOS (850), 0x03 Windows ANSI and 0x57 ANSI (1252). Several name
// one code page, as drivers differ in language and sort order too, which the export does
// not need. How an independent dBASE writer reads each is a test
// (tests/program/text/language_driver_test.cpp).
// The related names are the ISO code pages whose letters the Windows ones mostly share.
constexpr CodePageRow kRegistry[] = {
    {{"cp852", "852", "ibm852", "dos-852"}, {}, &kCp852, {0x64, 0x23}},
    {{"mazovia"}, {}, &kMazovia, {0x69}},
    {{"cp1250", "1250", "windows-1250", "win1250"}, {"latin2", "iso-8859-2"}, &kCp1250, {0xC8}},
    {{"cp437", "437", "ibm437", "dos-437"}, {}, &kCp437, {0x01, 0x1B}},
    {{"cp850", "850", "ibm850", "dos-850"}, {}, &kCp850, {0x02}},
    {{"cp1252", "1252", "windows-1252", "win1252"},
     {"latin1", "iso-8859-1"},
     &kCp1252,
     {0x03, 0x57}},
    {{"utf-8", "utf8"}, {}, nullptr, {}},
};
static_assert(std::size(kRegistry) <= 256, "a code page is its row's place in one byte");

TargetBytes single_byte(unsigned char byte) { return {{static_cast<char>(byte)}, 1}; }

constexpr TargetBytes kNotConvertible = {{}, 0};

// The UTF-8 of a character below U+10000: one, two or three bytes.
TargetBytes utf8_of(char16_t code_point) {
  char bytes[kMaxUtf8Length];
  TargetBytes target{};
  target.count = static_cast<std::uint8_t>(encode_utf8(code_point, bytes));
  std::copy_n(bytes, target.count, target.bytes.begin());
  return target;
}

// The byte of a single-byte code page that holds the character.
TargetBytes byte_in(const HighHalf& page, char16_t code_point) {
  if (code_point < 0x80) return single_byte(static_cast<unsigned char>(code_point));
  const auto* found = std::find(page.begin(), page.end(), code_point);
  if (found == page.end()) return kNotConvertible;
  return single_byte(static_cast<unsigned char>(0x80 + (found - page.begin())));
}

// Whether the eight bytes at at are all ASCII.
constexpr std::size_t kWordSize = sizeof(std::uint64_t);
bool all_ascii(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, kWordSize);
  return (word & 0x8080808080808080) == 0;
}

}  // namespace

std::span<const CodePageRow> code_page_rows() { return kRegistry; }

const CodePageRow& row_of(CodePage page) { return kRegistry[page.row]; }

std::optional<CodePage> code_page_named(std::string_view name) {
  for (std::size_t row = 0; row < std::size(kRegistry); ++row) {
    for (const std::string_view accepted : kRegistry[row].names) {
      if (!accepted.empty() && text::same_name_ignoring_case(name, accepted)) {
        return CodePage{static_cast<std::uint8_t>(row)};
      }
    }
  }
  return std::nullopt;
}

namespace {

// A name as compared for code_page_near: lower case, without - _ . and spaces.
std::string plain_name(std::string_view name) {
  std::string plain;
  for (const char c : name) {
    if (c != '-' && c != '_' && c != '.' && c != ' ') plain.push_back(text::ascii_lower(c));
  }
  return plain;
}

}  // namespace

std::optional<CodePage> code_page_near(std::string_view name, CodePages which) {
  const std::string plain = plain_name(name);
  constexpr std::size_t kSlips = 2;
  std::optional<CodePage> nearest;
  std::size_t nearest_distance = kSlips + 1;
  bool several = false;
  for (std::size_t row = 0; row < std::size(kRegistry); ++row) {
    if (which == CodePages::of_tables && kRegistry[row].characters == nullptr) continue;
    const CodePage page{static_cast<std::uint8_t>(row)};
    std::size_t distance = kSlips + 1;
    for (const std::string_view related : kRegistry[row].related) {
      if (!related.empty() && plain_name(related) == plain) distance = 0;
    }
    for (const std::string_view accepted : kRegistry[row].names) {
      if (accepted.empty()) continue;
      distance = std::min(distance, text::edit_distance_ignoring_case(plain, plain_name(accepted)));
    }
    if (distance < nearest_distance) {
      nearest = page;
      nearest_distance = distance;
      several = false;
    } else if (distance == nearest_distance && nearest && *nearest != page) {
      several = true;
    }
  }
  if (several) return std::nullopt;
  return nearest;
}

std::string_view code_page_name(CodePage page) { return row_of(page).names[0]; }

bool is_table_code_page(CodePage page) { return row_of(page).characters != nullptr; }

std::optional<CodePage> code_page_of_language_driver(unsigned char mark) {
  if (mark == 0) return std::nullopt;  // the unused places of every row
  for (std::size_t row = 0; row < std::size(kRegistry); ++row) {
    const auto& marks = kRegistry[row].language_drivers;
    if (std::find(marks.begin(), marks.end(), mark) != marks.end()) {
      return CodePage{static_cast<std::uint8_t>(row)};
    }
  }
  return std::nullopt;
}

std::string code_page_list(CodePages which, std::string_view last_separator) {
  std::string list;
  std::string_view pending;  // the name before the one being added
  for (const CodePageRow& row : kRegistry) {
    if (which == CodePages::of_tables && row.characters == nullptr) continue;
    if (!pending.empty()) {
      if (!list.empty()) list += ", ";
      list += pending;
    }
    pending = row.names[0];
  }
  if (!list.empty()) list += last_separator;
  return list += pending;
}

std::optional<Conversion> make_conversion(CodePage source, CodePage target) {
  const HighHalf* from = row_of(source).characters;
  if (from == nullptr) return std::nullopt;
  const HighHalf* to = row_of(target).characters;
  Conversion conversion{};
  conversion.identity = source == target;
  for (std::size_t byte = 0; byte < conversion.of_byte.size(); ++byte) {
    TargetBytes& converted = conversion.of_byte[byte];
    if (byte < 0x80 || conversion.identity) {
      converted = single_byte(static_cast<unsigned char>(byte));
    } else if (const char16_t code_point = (*from)[byte - 0x80]; code_point == kUndefined) {
      converted = kNotConvertible;
    } else {
      converted = to == nullptr ? utf8_of(code_point) : byte_in(*to, code_point);
    }
    conversion.max_bytes_per_byte =
        std::max<std::size_t>(conversion.max_bytes_per_byte, converted.count);
  }
  return conversion;
}

ConvertedValue convert_value(const Conversion& conversion, std::string_view value, char* out) {
  const char* in = value.data();
  const std::size_t size = value.size();
  std::size_t i = 0;
  while (i < size) {
    // ASCII stays as it is in every conversion, so runs of it are copied eight bytes at
    // a time. The last eight bytes of a value may overlap bytes already converted: those
    // were ASCII too, so each went to the place it is copied to again.
    if (size - i >= kWordSize && all_ascii(in + i)) {
      std::memcpy(out, in + i, kWordSize);
      out += kWordSize;
      i += kWordSize;
      continue;
    }
    if (size - i < kWordSize && size >= kWordSize && all_ascii(in + size - kWordSize)) {
      const std::size_t overlap = kWordSize - (size - i);
      std::memcpy(out - overlap, in + size - kWordSize, kWordSize);
      return {out - overlap + kWordSize, kAllConverted};
    }
    // Up to eight bytes through the table. Only the bytes a byte becomes are written, so
    // that a single-byte target needs no more room than the value.
    for (const std::size_t end = std::min(i + kWordSize, size); i < end; ++i) {
      const TargetBytes& converted = conversion.of_byte[static_cast<unsigned char>(in[i])];
      if (converted.count == 0) return {out, i};
      out[0] = converted.bytes[0];
      if (converted.count > 1) {
        out[1] = converted.bytes[1];
        if (converted.count > 2) out[2] = converted.bytes[2];
      }
      out += converted.count;
    }
  }
  return {out, kAllConverted};
}

}  // namespace text
