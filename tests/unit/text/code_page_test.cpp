// The code pages of the registry: their tables against the system's own conversion
// (iconv on Linux, Windows' code page functions under Wine), the names people give them,
// and the conversion of whole values. What the language-driver bytes name is checked
// against an independent dBASE writer (language_driver_test.cpp).
#include "text/code_page.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "reference_code_page.hpp"

namespace {

using text::CodePage;
using text::CodePageRow;
using text::Conversion;
using text::kAllConverted;

// A code page the tests name.
text::CodePage page(std::string_view name) {
  const std::optional<text::CodePage> named = text::code_page_named(name);
  EXPECT_TRUE(named.has_value()) << name;
  return named.value_or(text::CodePage{});
}

// Mazovia has no number: the reference for it is code page 437 and its letters.
constexpr unsigned kMazovia = 0;

struct SingleBytePage {
  text::CodePage page;
  std::string_view name;
  unsigned number;  // Windows' number, for the reference
};

// Every code page of the registry that tables may be in.
std::vector<SingleBytePage> single_byte_pages() {
  std::vector<SingleBytePage> pages;
  for (const text::CodePageRow& row : text::code_page_rows()) {
    if (row.characters == nullptr) continue;
    const std::optional<unsigned> number = fixture::reference_number(row);
    // A code page without a number needs a reference of its own, as Mazovia has here.
    EXPECT_TRUE(number.has_value() || row.names[0] == "mazovia") << row.names[0];
    pages.push_back({page(row.names[0]), row.names[0], number.value_or(kMazovia)});
  }
  return pages;
}

// Mazovia's Polish letters, each with its bytes in code pages 852 and 1250.
struct MazoviaLetter {
  unsigned char byte;
  std::string_view utf8;
  unsigned char cp852;
  unsigned char cp1250;
};
constexpr MazoviaLetter kMazoviaLetters[] = {
    {0x86, "ą", 0xA5, 0xB9}, {0x8D, "ć", 0x86, 0xE6}, {0x8F, "Ą", 0xA4, 0xA5},
    {0x90, "Ę", 0xA8, 0xCA}, {0x91, "ę", 0xA9, 0xEA}, {0x92, "ł", 0x88, 0xB3},
    {0x95, "Ć", 0x8F, 0xC6}, {0x98, "Ś", 0x97, 0x8C}, {0x9C, "Ł", 0x9D, 0xA3},
    {0x9E, "ś", 0x98, 0x9C}, {0xA0, "Ź", 0x8D, 0x8F}, {0xA1, "Ż", 0xBD, 0xAF},
    {0xA2, "ó", 0xA2, 0xF3}, {0xA3, "Ó", 0xE0, 0xD3}, {0xA4, "ń", 0xE4, 0xF1},
    {0xA5, "Ń", 0xE3, 0xD1}, {0xA6, "ź", 0xAB, 0x9F}, {0xA7, "ż", 0xBE, 0xBF},
};

constexpr unsigned kCp437 = 437;

// One byte of Mazovia as UTF-8: one of its letters, or what code page 437 has there.
std::optional<std::string> mazovia_to_utf8(unsigned char byte) {
  for (const MazoviaLetter& letter : kMazoviaLetters) {
    if (letter.byte == byte) return std::string(letter.utf8);
  }
  return fixture::reference_convert(kCp437, fixture::kReferenceUtf8, std::string(1, byte));
}

// One character, as UTF-8, in Mazovia: one of its letters, or a character of code page
// 437 at a byte the letters have not taken.
std::optional<std::string> utf8_to_mazovia(std::string_view utf8) {
  for (const MazoviaLetter& letter : kMazoviaLetters) {
    if (letter.utf8 == utf8) return std::string(1, static_cast<char>(letter.byte));
  }
  std::optional<std::string> in_cp437 =
      fixture::reference_convert(fixture::kReferenceUtf8, kCp437, utf8);
  if (!in_cp437) return std::nullopt;
  for (const MazoviaLetter& letter : kMazoviaLetters) {
    if (static_cast<unsigned char>((*in_cp437)[0]) == letter.byte) return std::nullopt;
  }
  return in_cp437;
}

// What the reference makes of one byte.
std::optional<std::string> reference_byte(const SingleBytePage& from, unsigned to,
                                          unsigned char byte) {
  const std::string text(1, static_cast<char>(byte));
  if (from.number != kMazovia && to != kMazovia)
    return fixture::reference_convert(from.number, to, text);
  const std::optional<std::string> utf8 =
      from.number == kMazovia
          ? mazovia_to_utf8(byte)
          : fixture::reference_convert(from.number, fixture::kReferenceUtf8, text);
  if (!utf8) return std::nullopt;
  if (to == fixture::kReferenceUtf8) return utf8;
  return to == kMazovia ? utf8_to_mazovia(*utf8)
                        : fixture::reference_convert(fixture::kReferenceUtf8, to, *utf8);
}

struct Converted {
  std::string text;
  std::size_t unconvertible_at;
};

// convert_value into exactly the room the conversion asks for, followed by guard bytes
// that must stay as they were.
Converted convert(const text::Conversion& conversion, std::string_view value) {
  constexpr char kGuard = '#';
  constexpr std::size_t kGuardSize = 8;
  const std::size_t room = conversion.max_bytes_per_byte * value.size();
  std::string out(room + kGuardSize, kGuard);
  const text::ConvertedValue converted = text::convert_value(conversion, value, out.data());
  EXPECT_EQ(out.substr(room), std::string(kGuardSize, kGuard));
  const auto length = static_cast<std::size_t>(converted.end - out.data());
  EXPECT_LE(length, room);
  return {out.substr(0, std::min(length, room)), converted.unconvertible_at};
}

// What one byte becomes, or nothing when convert_value reports it.
std::optional<std::string> convert_byte(const text::Conversion& conversion, unsigned char byte) {
  const Converted converted = convert(conversion, std::string(1, static_cast<char>(byte)));
  if (converted.unconvertible_at == text::kAllConverted) return converted.text;
  EXPECT_EQ(converted.unconvertible_at, 0U);
  EXPECT_EQ(converted.text, "");
  return std::nullopt;
}

text::Conversion conversion_of(text::CodePage source, text::CodePage target) {
  const std::optional<text::Conversion> conversion = text::make_conversion(source, target);
  EXPECT_TRUE(conversion.has_value());
  return conversion.value_or(text::Conversion{});
}

// The names people give code pages, in any letter case, and names that are no code page
// or could be another one.
TEST(CodePage, Names) {
  struct Case {
    std::string_view name;
    std::string_view want;  // the code page's name in messages; empty for none
  };
  const Case kCases[] = {
      {"cp852", "cp852"},
      {"CP852", "cp852"},
      {"Cp852", "cp852"},
      {"852", "cp852"},
      {"ibm852", "cp852"},
      {"IBM852", "cp852"},
      {"dos-852", "cp852"},
      {"DOS-852", "cp852"},
      {"mazovia", "mazovia"},
      {"MAZOVIA", "mazovia"},
      {"Mazovia", "mazovia"},
      {"cp1250", "cp1250"},
      {"CP1250", "cp1250"},
      {"1250", "cp1250"},
      {"windows-1250", "cp1250"},
      {"Windows-1250", "cp1250"},
      {"win1250", "cp1250"},
      {"cp437", "cp437"},
      {"cP437", "cp437"},
      {"437", "cp437"},
      {"ibm437", "cp437"},
      {"dos-437", "cp437"},
      {"cp850", "cp850"},
      {"CP850", "cp850"},
      {"850", "cp850"},
      {"IBM850", "cp850"},
      {"dos-850", "cp850"},
      {"cp1252", "cp1252"},
      {"CP1252", "cp1252"},
      {"1252", "cp1252"},
      {"windows-1252", "cp1252"},
      {"WIN1252", "cp1252"},
      {"utf-8", "utf-8"},
      {"UTF-8", "utf-8"},
      {"Utf-8", "utf-8"},
      {"utf8", "utf-8"},
      {"UTF8", "utf-8"},
      {"", ""},
      {"utf-16", ""},
      {"utf", ""},
      {"cp 852", ""},
      {"cp852 ", ""},
      {" cp852", ""},
      {"cp85", ""},
      {"cp8520", ""},
      {"0852", ""},
      {"dos852", ""},
      {"windows1250", ""},
      {"mazowia", ""},
      {"620", ""},         // Mazovia's number in some programs, a different code page in others
      {"latin2", ""},      // ISO 8859-2, not code page 852 or 1250
      {"iso-8859-2", ""},  // the same
      {"latin1", ""},      // ISO 8859-1, not code page 850 or 1252
      {std::string_view("cp852\0", 6), ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<text::CodePage> named = text::code_page_named(c.name);
    EXPECT_EQ(named ? text::code_page_name(*named) : "", c.want);
  }
}

// Each row of the registry is reached by each of its names and marks, so that none is
// also another row's: names in lower case, taken in any letter case.
TEST(CodePage, EveryRowIsReachedByItsNamesAndMarks) {
  const auto upper = [](std::string_view name) {
    std::string text(name);
    for (char& c : text) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
  };
  EXPECT_FALSE(text::code_page_of_language_driver(0).has_value());
  for (const text::CodePageRow& row : text::code_page_rows()) {
    SCOPED_TRACE(row.names[0]);
    const text::CodePage expected = page(row.names[0]);
    EXPECT_EQ(&text::row_of(expected), &row);
    EXPECT_EQ(text::code_page_name(expected), row.names[0]);
    for (const std::string_view name : row.names) {
      if (name.empty()) continue;
      SCOPED_TRACE(name);
      EXPECT_TRUE(
          std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
      EXPECT_EQ(text::code_page_named(name), expected);
      EXPECT_EQ(text::code_page_named(upper(name)), expected);
    }
    for (const unsigned char mark : row.language_drivers) {
      if (mark == 0) continue;
      SCOPED_TRACE(testing::Message() << "mark 0x" << std::hex << unsigned{mark});
      EXPECT_EQ(text::code_page_of_language_driver(mark), expected);
    }
  }
}

// Every byte of every code page into UTF-8, ASCII included.
TEST(CodePage, EveryByteToUtf8) {
  for (const SingleBytePage& from : single_byte_pages()) {
    const text::Conversion conversion = conversion_of(from.page, page("utf-8"));
    EXPECT_FALSE(conversion.identity);
    EXPECT_LE(conversion.max_bytes_per_byte, text::kMaxBytesPerByte);
    for (unsigned byte = 0; byte <= 0xFF; ++byte) {
      SCOPED_TRACE(testing::Message() << from.name << " byte 0x" << std::hex << byte);
      EXPECT_EQ(convert_byte(conversion, static_cast<unsigned char>(byte)),
                reference_byte(from, fixture::kReferenceUtf8, static_cast<unsigned char>(byte)));
    }
  }
}

// Every byte of every code page into every other: the byte the character has there,
// or a report that it has none.
TEST(CodePage, EveryByteBetweenSingleBytePages) {
  const std::vector<SingleBytePage> pages = single_byte_pages();
  for (const SingleBytePage& from : pages) {
    for (const SingleBytePage& to : pages) {
      const text::Conversion conversion = conversion_of(from.page, to.page);
      EXPECT_EQ(conversion.identity, from.page == to.page);
      EXPECT_EQ(conversion.max_bytes_per_byte, 1U);
      for (unsigned byte = 0; byte <= 0xFF; ++byte) {
        SCOPED_TRACE(testing::Message()
                     << from.name << " to " << to.name << " byte 0x" << std::hex << byte);
        const auto b = static_cast<unsigned char>(byte);
        // The same code page keeps every byte, one it leaves undefined too.
        const std::optional<std::string> want = from.page == to.page
                                                    ? std::string(1, static_cast<char>(b))
                                                    : reference_byte(from, to.number, b);
        EXPECT_EQ(convert_byte(conversion, b), want);
      }
    }
  }
}

TEST(CodePage, MazoviaLetters) {
  const text::CodePage mazovia = page("mazovia");
  const text::Conversion to_utf8 = conversion_of(mazovia, page("utf-8"));
  const text::Conversion to_cp852 = conversion_of(mazovia, page("cp852"));
  const text::Conversion to_cp1250 = conversion_of(mazovia, page("cp1250"));
  const text::Conversion from_cp852 = conversion_of(page("cp852"), mazovia);
  const text::Conversion from_cp1250 = conversion_of(page("cp1250"), mazovia);
  const text::Conversion to_cp437 = conversion_of(mazovia, page("cp437"));
  for (const MazoviaLetter& letter : kMazoviaLetters) {
    SCOPED_TRACE(letter.utf8);
    const std::string mazovia(1, static_cast<char>(letter.byte));
    EXPECT_EQ(convert_byte(to_utf8, letter.byte), std::string(letter.utf8));
    EXPECT_EQ(convert_byte(to_cp852, letter.byte), std::string(1, static_cast<char>(letter.cp852)));
    EXPECT_EQ(convert_byte(to_cp1250, letter.byte),
              std::string(1, static_cast<char>(letter.cp1250)));
    EXPECT_EQ(convert_byte(from_cp852, letter.cp852), mazovia);
    EXPECT_EQ(convert_byte(from_cp1250, letter.cp1250), mazovia);
    // Code page 437 has ó, at the same byte, and none of the other letters.
    EXPECT_EQ(convert_byte(to_cp437, letter.byte),
              fixture::reference_convert(fixture::kReferenceUtf8, kCp437, letter.utf8));
  }
}

TEST(CodePage, OnlyTablesAreSources) {
  for (const text::CodePageRow& row : text::code_page_rows()) {
    SCOPED_TRACE(row.names[0]);
    const text::CodePage source = page(row.names[0]);
    EXPECT_EQ(text::is_table_code_page(source), row.characters != nullptr);
    EXPECT_EQ(text::make_conversion(source, page("utf-8")).has_value(),
              text::is_table_code_page(source));
  }
  EXPECT_FALSE(text::is_table_code_page(page("utf-8")));
}

TEST(CodePage, Values) {
  struct Case {
    const char* what;
    std::string_view from;
    std::string_view to;
    std::string_view value;
    std::string_view want;
    std::size_t unconvertible_at;
  };
  using std::string_view_literals::operator""sv;
  const Case kCases[] = {
      {"empty", "cp852", "utf-8", "", "", text::kAllConverted},
      {"ASCII, CR LF and NUL stay", "cp1250", "utf-8", "[Poz1]\r\nNazwa=\0x~\x7f"sv,
       "[Poz1]\r\nNazwa=\0x~\x7f"sv, text::kAllConverted},
      {"852 to UTF-8", "cp852", "utf-8", "Za\xBE\xA2\x88\x86 g\xA9\x98l\xA5 ja\xAB\xE4",
       "Zażółć gęślą jaźń", text::kAllConverted},
      {"Mazovia to UTF-8", "mazovia", "utf-8", "Za\xA7\xA2\x92\x8D g\x91\x9El\x86 ja\xA6\xA4",
       "Zażółć gęślą jaźń", text::kAllConverted},
      {"Mazovia to 852", "mazovia", "cp852", "Za\xA7\xA2\x92\x8D g\x91\x9El\x86 ja\xA6\xA4",
       "Za\xBE\xA2\x88\x86 g\xA9\x98l\xA5 ja\xAB\xE4", text::kAllConverted},
      {"1250 to 852", "cp1250", "cp852", "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1",
       "Za\xBE\xA2\x88\x86 g\xA9\x98l\xA5 ja\xAB\xE4", text::kAllConverted},
      {"1252 has no ż: stops there", "cp852", "cp1252", "M\xA2j \xBEurek", "M\xF3j ", 4},
      {"first byte not convertible", "cp852", "cp1252",
       "\xBE"
       "aba",
       "", 0},
      {"last byte not convertible", "cp852", "cp1252", "abc\xA5", "abc", 3},
      {"undefined in 1250", "cp1250", "utf-8", "ab\x81", "ab", 2},
      {"undefined in 1252, same code page", "cp1252", "cp1252", "\x81\x8D\x90", "\x81\x8D\x90",
       text::kAllConverted},
      {"€, three bytes of UTF-8", "cp1252", "utf-8", "5\x80", "5\xE2\x82\xAC", text::kAllConverted},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Converted converted = convert(conversion_of(page(c.from), page(c.to)), c.value);
    EXPECT_EQ(converted.text, c.want);
    EXPECT_EQ(converted.unconvertible_at, c.unconvertible_at);
  }
}

// Values of 0 to 80 bytes in every conversion: the same as converting byte by byte, up
// to the first byte not converted. ASCII, each with one byte above it at every place in
// turn, and mostly ASCII with bytes above it at random places.
std::vector<std::string> mixed_values() {
  std::vector<std::string> values;
  for (std::size_t size = 0; size <= 24; ++size) {
    for (std::size_t place = 0; place <= size; ++place) {  // at size: none
      for (const char high : {'\xBE', '\x81'}) {           // 0x81 is undefined in 1250 and 1252
        std::string value(size, 'a');
        if (place < size) value[place] = high;
        values.push_back(value);
      }
    }
  }
  std::mt19937 random(1);
  for (std::size_t size = 0; size <= 80; ++size) {
    for (const unsigned high_in_16 : {0U, 1U, 4U, 16U}) {
      std::string value;
      for (std::size_t i = 0; i < size; ++i) {
        const bool high = random() % 16 < high_in_16;
        value += static_cast<char>(high ? 0x80 + random() % 0x80 : random() % 0x80);
      }
      values.push_back(value);
    }
  }
  return values;
}

TEST(CodePage, ValuesAsTheirBytes) {
  const std::vector<std::string> values = mixed_values();
  for (const text::CodePageRow& from_row : text::code_page_rows()) {
    const text::CodePage from = page(from_row.names[0]);
    if (!text::is_table_code_page(from)) continue;
    for (const text::CodePageRow& to_row : text::code_page_rows()) {
      const text::CodePage to = page(to_row.names[0]);
      const text::Conversion conversion = conversion_of(from, to);
      for (const std::string& value : values) {
        std::string want;
        std::size_t want_at = text::kAllConverted;
        for (std::size_t i = 0; i < value.size() && want_at == text::kAllConverted; ++i) {
          const std::optional<std::string> byte =
              convert_byte(conversion, static_cast<unsigned char>(value[i]));
          if (byte)
            want += *byte;
          else
            want_at = i;
        }
        SCOPED_TRACE(testing::Message() << from_row.names[0] << " to " << to_row.names[0] << ": "
                                        << testing::PrintToString(value));
        const Converted converted = convert(conversion, value);
        EXPECT_EQ(converted.text, want);
        EXPECT_EQ(converted.unconvertible_at, want_at);
      }
    }
  }
}

}  // namespace
