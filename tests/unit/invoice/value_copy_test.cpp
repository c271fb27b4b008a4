// Copying a stored value into the invoice: up to its first NUL, each CR and LF as a
// space, whatever the value's length and wherever those bytes stand in it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "invoice/invoice_format.hpp"
#include "report/diagnostics.hpp"

namespace {

struct Copied {
  std::string text;
  bool line_break_replaced;
};

// The rule, one byte at a time.
Copied reference_copy(std::string_view stored) {
  Copied copied{std::string(stored.substr(0, stored.find('\0'))), false};
  for (char& c : copied.text) {
    if (c == '\r' || c == '\n') {
      c = ' ';
      copied.line_break_replaced = true;
    }
  }
  return copied;
}

// The value copied as a section copies it, without a conversion, into room for stored
// and nothing more: the bytes after it must stay. A replaced line break is told by the
// warning it gives.
Copied copy(std::string_view stored) {
  constexpr char kGuard = '#';
  std::string room(stored.size() + 8, kGuard);
  const invoice::ValueRules rules;
  report::Diagnostics diagnostics;
  diagnostics.warnings_shown = false;
  const char* const end =
      invoice::append_table_value<false>(room.data(), stored, rules, diagnostics, "TOWAR", 1);
  EXPECT_EQ(room.substr(stored.size()), std::string(8, kGuard));
  return {room.substr(0, static_cast<std::size_t>(end - room.data())), diagnostics.warnings > 0};
}

void expect_rule(std::string_view stored) {
  const Copied want = reference_copy(stored);
  const Copied got = copy(stored);
  EXPECT_EQ(got.text, want.text);
  EXPECT_EQ(got.line_break_replaced, want.line_break_replaced);
}

TEST(ValueCopy, Cases) {
  using namespace std::string_literals;
  const std::string kCases[] = {"",
                                "a",
                                "Mleko 1l",
                                "Ser gouda  ",
                                "A\r\n[Poz99]\r\nX=1",
                                "ab\0cd"s,
                                "\0abc"s,
                                "ab\0\r\n"s,
                                "\r\0\n"s,
                                "1234567\n",
                                "12345678\r",
                                "123456789\n",
                                "\t\v\f tabs",
                                "\x0e\x8d\x8a\x80\xff",
                                std::string(255, 'x'),
                                std::string(254, 'x') + "\n",
                                std::string(40, 'x') + '\0' + "\r\n"};
  for (const std::string& stored : kCases) {
    SCOPED_TRACE(stored);
    expect_rule(stored);
  }
}

// Values of 0 to 40 bytes, each with a NUL, CR or LF at every place in turn, and
// sometimes another after it, among bytes just above and below them in value.
TEST(ValueCopy, EveryLengthAndPlace) {
  constexpr std::string_view kFiller("a \x0e\x0f\x7f\x80\x8a\x8d\xff", 9);
  constexpr std::string_view kSpecial("\0\r\n", 3);
  std::mt19937 random(1);
  for (std::size_t size = 0; size <= 40; ++size) {
    for (std::size_t place = 0; place <= size; ++place) {  // at size: none
      for (const char special : kSpecial) {
        std::string stored;
        for (std::size_t i = 0; i < size; ++i) stored += kFiller[random() % kFiller.size()];
        if (place < size) stored[place] = special;
        if (place + 1 < size && random() % 2 == 0) {
          stored[place + 1 + random() % (size - place - 1)] = kSpecial[random() % 3];
        }
        SCOPED_TRACE(testing::Message() << "size " << size << ", place " << place);
        expect_rule(stored);
      }
    }
  }
}

}  // namespace
