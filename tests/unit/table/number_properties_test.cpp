// The text-to-number rule checked against the C library's strtod on many generated
// texts. Both round correctly, so they must agree to the bit wherever strtod reads the
// same prefix: texts are generated without the words and hexadecimal forms that only
// strtod knows, and with the D exponent turned into E for strtod.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "table/number_text.hpp"
#include "table/table_file.hpp"

namespace {

std::string digits(std::mt19937_64& random, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
  return text;
}

// A text of the number grammar, with sometimes a piece missing and something after it.
std::string number_text(std::mt19937_64& random) {
  const auto pick = [&random](std::initializer_list<const char*> options) {
    return std::string(*(options.begin() + random() % options.size()));
  };
  std::string text = pick({"", "", " ", "   ", "\t", "\r\n "});
  text += pick({"", "", "-", "+"});
  const int scale = static_cast<int>(random() % 4);  // mostly short, sometimes long mantissas
  text += digits(random, static_cast<int>(random() % (scale == 3 ? 40 : 8)));
  if (random() % 2)
    text += "." + digits(random, static_cast<int>(random() % (scale == 3 ? 40 : 6)));
  if (random() % 3 == 0) {
    text += pick({"e", "E", "d", "D"}) + pick({"", "+", "-"});
    text += digits(random, static_cast<int>(random() % 5));
  }
  text += pick({"", "", "", ",5", " 7", "x", "e", "E+", "d-", ".", "..5", "-1"});
  return text.substr(0, table::kMaxFieldText);
}

// What strtod reads of the first kMaxFieldText bytes, a field's most, with the D
// exponent as E; and whether only white space follows what it read, up to a NUL.
table::NumberText strtod_reference(std::string text) {
  text.resize(std::min(text.size(), table::kMaxFieldText));
  for (char& c : text) {
    if (c == 'd' || c == 'D') c = 'e';
  }
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // A text with no number in it reads as 0; some C libraries give -0 for a lone sign.
  if (end == text.c_str()) value = 0.0;
  while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end))) ++end;
  return {value, *end == '\0'};
}

// Asserts that the rule reads text as strtod does, to the bit, and tells alike whether
// the text is the number and nothing else.
void expect_as_strtod(const std::string& text) {
  const table::NumberText read = table::read_number_text(text);
  const table::NumberText reference = strtod_reference(text);
  ASSERT_EQ(std::bit_cast<std::uint64_t>(read.value), std::bit_cast<std::uint64_t>(reference.value))
      << '"' << text << '"';
  ASSERT_EQ(read.whole, reference.whole) << '"' << text << '"';
}

// A prefix only strtod reads: infinity, not-a-number or a hexadecimal number.
bool strtod_only(const std::string& text) {
  std::size_t i = text.find_first_not_of(" \t\n\v\f\r");
  if (i == std::string::npos) return false;
  if (text[i] == '+' || text[i] == '-') ++i;
  std::string rest = text.substr(i, 3);
  for (char& c : rest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return rest.starts_with("inf") || rest.starts_with("nan") || rest.starts_with("0x");
}

TEST(NumberProperties, AgreesWithStrtodOnTextsOfTheGrammar) {
  std::mt19937_64 random(20261211);
  for (int i = 0; i < 200000; ++i) {
    const std::string text = number_text(random);
    ASSERT_NO_FATAL_FAILURE(expect_as_strtod(text));
  }
}

TEST(NumberProperties, AgreesWithStrtodOnRandomBytes) {
  std::mt19937_64 random(7);
  const std::string alphabet = "0123456789+-.eEdD ,\t\x01\xff";
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    const int length = static_cast<int>(random() % 12);
    for (int j = 0; j < length; ++j) {
      text += random() % 8 == 0 ? static_cast<char>(random() % 256)
                                : alphabet[random() % alphabet.size()];
    }
    if (strtod_only(text) || text.find('\0') != std::string::npos) continue;
    ASSERT_NO_FATAL_FAILURE(expect_as_strtod(text));
  }
}

// Numbers as numeric fields hold them, right-aligned in spaces, with 1 to 20 digits:
// the common form is divided at once up to 15 digits, multiplied or divided exactly up
// to 19, and handed to from_chars beyond, and each side of those boundaries must give
// the same doubles.
TEST(NumberProperties, AgreesWithStrtodOnFieldShapedNumbers) {
  std::mt19937_64 random(15);
  for (int i = 0; i < 200000; ++i) {
    const int digit_count = static_cast<int>(random() % 20) + 1;
    const int integer_count = static_cast<int>(random() % (digit_count + 1));
    std::string number = random() % 4 == 0 ? "-" : "";
    number += digits(random, integer_count);
    if (integer_count < digit_count || random() % 4 == 0) {
      number += "." + digits(random, digit_count - integer_count);
    }
    const auto width = static_cast<std::size_t>(random() % 24) + number.size();
    std::string text = std::string(width - number.size(), ' ') + number;
    // Sometimes a byte after the number, a NUL among them, and a digit after that.
    constexpr std::string_view kAfter(" ,eEdD.-+#\t\0", 12);
    if (random() % 8 == 0) text += std::string(1, kAfter[random() % kAfter.size()]) + "5";
    ASSERT_NO_FATAL_FAILURE(expect_as_strtod(text));
  }
}

// Texts at each place where the common form hands over to the rest of the rule, or
// could round differently from it.
TEST(NumberProperties, AgreesWithStrtodWhereTheCommonFormHandsOver) {
  const std::string kCases[] = {
      // 15 digits are read by the shortcut, 16 and more by the whole rule.
      "999999999999999", "9999999999999999", "99999999999999999", "-999999999999999",
      "12345678.1234567", "12345678.12345678", ".123456789012345", ".1234567890123456",
      "0.00000000000001", "0.000000000000001", "0000000000000000000001", "1.00000000000000",
      "9007199254740993",  // 2^53 + 1: a tie, to the even neighbour
      // 19 digits fit the integer the digits are read into, 20 do not.
      "9999999999999999999", "99999999999999999999", "1844674407370955161.6",
      "18446744073709551616", "-0000000000000000000", "00000000000000000000",
      "0.0000000000000000001", "1234567890123456789e-3", "12345678901234567890d-4",
      // 16 and 17 digits whose mantissa is no exact double: one division would round
      // twice and miss.
      "92170873046.20521", "925128554511.9225", "53.252188836074772", "4503599627370497.5", "0.1",
      "0.3", "2.675", "1.005", "   8026.542", "123456789.987654",
      // Signed zeros either way.
      "-0", "  -0.00000000000000", "-0.000000000000000", "+0.0", "-.0", "-0.",
      // An exponent letter, a second point or another byte after the digits.
      "1.5e2", "1.5E", "1.5d-1", "1.5D+", "5.e1", "5.D", ".5e1", "-2e", "1.5.5", "1..5", "1,5",
      "12 34", "1.5-", "1.5+3", "7x",
      // Narrow fields of the common form, and bytes among the digits, before or after
      // them that end the number early or make the text more than the number.
      "7", "-7", " 7", "-.5", "12.5", "  -1.5", "1234567", "-1234.56", "         1.5",
      "-12345678901.234", "-123456789012345", "1234567890123.45", " 99999999999999.9", "1 ", "7 ",
      " 1.5 ", "1 2", "12-", "-1-", "1.-5", "--1", "-+1", "1-2", "1.2.3", " -", "  ",
      "\x01"
      "5",
      "5\x01",
      "\xff"
      "5",
      "\xb5", "   1.5\t", "1\x0b", "\t1.5", "\n-2", " \r3", " + 5", "- 5", "-", "+.", ".", " .e5",
      // The first kMaxFieldText bytes only.
      std::string(253, ' ') + "12", std::string(254, ' ') + "12", std::string(255, ' ') + "7",
      std::string(250, ' ') + "-1.55"};
  for (const std::string& text : kCases) {
    expect_as_strtod(text);
  }
}

}  // namespace
