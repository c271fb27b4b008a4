// The text-to-number rule on chosen texts, whether a text holds its number alone, and
// truncation to an integer; the rule against the C library's strtod on generated texts
// is in number_properties_test.cpp.
#include "table/number_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace {

TEST(NumberText, TextToNumber) {
  struct Case {
    std::string_view text;
    double want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // clang-format off
  const Case kCases[] = {
      {"   123.45", 123.45}, {"-7.9", -7.9},      {"1,5", 1.0},        {"1D3", 1000.0},
      {"1d-2", 0.01},       {"1e3", 1000.0},     {"1E+3", 1000.0},    {"1e", 1.0},
      {"1e+", 1.0},         {"+5", 5.0},         {"5.", 5.0},         {".5", 0.5},
      {"-.5", -0.5},        {"\t\n\v\f\r 8", 8.0}, {"  ", 0.0},       {"", 0.0},
      {"-", 0.0},           {".", 0.0},          {"abc", 0.0},        {"1 2", 1.0},
      {"0x10", 0.0},        {"inf", 0.0},        {"nan", 0.0},        {"1e400", inf},
      {"-1e400", -inf},     {"1e-400", 0.0},     {"4.9e-324", 4.9e-324},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"0.1e99999999", inf},  // exponent digits past 5200 count as 5201
      {"99999999999999999999999999999999999999e-5230", 0.0},
      {"0.0000000000000000000000000000001e5201", inf},
      {"12345678901234567890123456789", 12345678901234567890123456789.0},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const double got = table::read_number_text(c.text).value;
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(std::signbit(got), std::signbit(c.want));
  }
}

TEST(NumberText, NegativeZeroKeepsItsSign) {
  for (const std::string_view text : {"-0", "-0.000", " -0e5", "-0D0"}) {
    SCOPED_TRACE(text);
    const double got = table::read_number_text(text).value;
    EXPECT_EQ(got, 0.0);
    EXPECT_TRUE(std::signbit(got));
  }
}

// Whether a field holds its number and nothing else, as the warnings judge it; the
// value read is the same either way.
TEST(NumberText, NumberAndNothingElse) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view text;
    bool whole;
  };
  // clang-format off
  const Case kCases[] = {
      {"   12.50", true},  {"-7 ", true},       {"  ", true},          {"", true},
      {"1e3  ", true},     {"12\0xyz"sv, true}, {"\0 12"sv, true},   {" 8\t\r", true},
      {"1,5", false},      {"12x", false},      {"1 2", false},       {"-", false},
      {".", false},        {"1e", false},       {"abc", false},       {" - 5", false},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const table::NumberText read = table::read_number_text(c.text);
    EXPECT_EQ(read.whole, c.whole);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(read.value),
              std::bit_cast<std::uint64_t>(table::read_number_text(c.text).value));
  }
}

TEST(NumberText, TruncateToLong) {
  struct Case {
    double value;
    std::int32_t want;
  };
  const Case kCases[] = {
      {22.9, 22},
      {-7.9, -7},
      {2147483647.0, 2147483647},
      {2147483648.0, -2147483647 - 1},  // low 32 bits of the 64-bit result
      {4294967297.0, 1},
      {-4294967297.0, -1},
      {9223372036854774784.0, -1024},  // 2^63 - 1024: low 32 bits 0xFFFFFC00
      {9223372036854775808.0, 0},      // 2^63: beyond the 64-bit range
      {-9223372036854775808.0, 0},     // -2^63 itself: in range, low 32 bits 0
      {std::numeric_limits<double>::infinity(), 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(table::truncate_to_long(c.value), c.want);
  }
}

}  // namespace
