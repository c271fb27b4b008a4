// Field lookup by name, reads clamped to the record, and numbers read from a record.
#include "table/field_access.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

using table::FieldDescriptor;

// Copies at most sizeof name bytes, so a name as long as the array or longer leaves no NUL inside
// it; NameWithoutTerminatorMatchesNothing builds its descriptors this way.
FieldDescriptor descriptor(std::string_view name, std::uint8_t width) {
  FieldDescriptor d;
  std::memcpy(d.name, name.data(), std::min(name.size(), sizeof d.name));
  d.width = width;
  return d;
}

// Keeps the text's full size, so a record given an explicit length keeps its NULs and the bytes
// after them; the text must outlive the span.
std::span<const char> bytes_of(std::string_view text) { return {text.data(), text.size()}; }

TEST(FieldAccess, WidthAndOffsetByNameFirstMatchWins) {
  const std::vector<FieldDescriptor> fields = {
      descriptor("A", 10), descriptor("B", 200), descriptor("C", 5),   descriptor("B", 7),
      descriptor("dd", 2), descriptor("DD", 3),  descriptor("\xE4", 4)};
  // Offsets start at 1, after the record's first byte, and add the widths before the field: C is
  // at 1 + 10 + 200 = 211, the first B at 1 + 10 = 11.
  EXPECT_EQ(table::field_offset(fields, "A"), 1);
  EXPECT_EQ(table::field_offset(fields, "C"), 211);
  EXPECT_EQ(table::field_width(fields, "B"), 200);  // the first B
  EXPECT_EQ(table::field_offset(fields, "B"), 11);
  EXPECT_EQ(table::field_offset(fields, "D"), -1);
  EXPECT_EQ(table::field_width({}, "A"), -1);
  // Letter case: the exact name first, then the first name equal but for case.
  EXPECT_EQ(table::field_width(fields, "b"), 200);
  // An exact match wins over an earlier name equal but for case, so DD gives 3 and not the 2 of
  // dd; Dd has no exact match and falls back to dd.
  EXPECT_EQ(table::field_width(fields, "DD"), 3);
  EXPECT_EQ(table::field_width(fields, "dd"), 2);
  EXPECT_EQ(table::field_width(fields, "Dd"), 2);
  EXPECT_EQ(table::field_width(fields, "\xE4"), 4);
  EXPECT_EQ(table::field_width(fields, "\xC4"), -1);  // only ASCII letters have a case
}

TEST(FieldAccess, NameWithoutTerminatorMatchesNothing) {
  const std::vector<FieldDescriptor> fields = {descriptor("ABCDEFGHIJK", 3),
                                               descriptor("ABCDEFGHIJ", 4)};
  // The first name fills the array with no terminator, so it matches no lookup in any case; the
  // second field sits at 1 + 3 = 4.
  EXPECT_EQ(table::field_offset(fields, "ABCDEFGHIJK"), -1);
  EXPECT_EQ(table::field_offset(fields, "abcdefghijk"), -1);
  EXPECT_EQ(table::field_offset(fields, "ABCDEFGHIJ"), 4);
  EXPECT_EQ(table::field_offset(fields, ""), -1);
}

TEST(FieldAccess, OffsetsBeyond16BitsDoNotWrap) {
  std::vector<FieldDescriptor> fields(200, descriptor("X", 255));
  fields.push_back(descriptor("LAST", 3));
  // 1 + 200 × 255 = 51,001, past the 32,767 a signed 16-bit value holds.
  EXPECT_EQ(table::field_offset(fields, "LAST"), 1 + 200 * 255);
}

TEST(FieldAccess, TextIsClampedToTheRecordAndStopsAtNul) {
  // Byte 7 is the NUL: {5, 4} covers 1, 2, NUL and x and yields 12, and {10, 20} would reach byte
  // 30 but is cut at byte 14.
  const std::string_view record = std::string_view(" ab  12\0xy3456", 14);
  struct Case {
    const char* what;
    table::FieldLocation field;
    std::size_t max;
    std::string_view want;
  };
  const Case kCases[] = {
      {"kept as stored, spaces too", {1, 4}, 255, "ab  "},
      {"stops at a NUL", {5, 4}, 255, "12"},
      {"cut at max", {1, 4}, 2, "ab"},
      {"reaches past the record end", {10, 20}, 255, "3456"},
      {"starts at the end", {14, 3}, 255, ""},
      {"starts past the end", {300, 3}, 255, ""},
      {"width 0", {3, 0}, 255, ""},
      {"missing field", {}, 255, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(table::field_string(bytes_of(record), c.field, c.max), c.want);
  }
}

TEST(FieldAccess, GetFieldTextFillsTheBufferAsDescribed) {
  const std::vector<FieldDescriptor> fields = {descriptor("A", 3), descriptor("B", 6)};
  // The literal is split after the NUL so the 2 does not join it in one octal escape; B covers
  // bytes 4 to 9, that is 1, NUL, 2345, and yields 1.
  const std::string_view record = std::string_view(
      " xyz1\0"
      "2345",
      10);
  char buffer[table::kFieldTextSize];
  // Filled with # so untouched bytes show: for B, 1 + 5 + 1 = 7 bytes are written and byte 7 stays
  // #.
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(table::get_field_text(fields, buffer, bytes_of(record), "B", table::kMaxFieldText), 1u);
  // The text, NULs up to the width, and one NUL after it; nothing further is touched.
  EXPECT_EQ(std::string_view(buffer, 8), std::string_view("1\0\0\0\0\0\0#", 8));
  EXPECT_EQ(table::get_field_text(fields, buffer, bytes_of(record), "Q", table::kMaxFieldText), 0u);
  EXPECT_EQ(buffer[0], '\0');
}

TEST(FieldAccess, NumericReadsOfARecord) {
  const std::vector<FieldDescriptor> fields = {descriptor("ILOSC", 9), descriptor("VAT", 6)};
  // ILOSC covers bytes 1 to 9, three spaces and 123.45; VAT covers bytes 10 to 15, two spaces and
  // -7.9.
  const std::string_view record = "    123.45  -7.9";
  EXPECT_EQ(table::get_field_real(fields, bytes_of(record), "ILOSC", 1), 123.45);
  // The long read truncates toward zero: 123.45 gives 123, -7.9 gives -7.
  EXPECT_EQ(table::get_field_long(fields, bytes_of(record), "ILOSC", 1), 123);
  EXPECT_EQ(table::get_field_long(fields, bytes_of(record), "VAT", 1), -7);
  // The last argument scales the value read: -7.9 × 10 = -79; Ilosc below matches ILOSC regardless
  // of case, and an unknown name reads as 0.
  EXPECT_EQ(table::get_field_real(fields, bytes_of(record), "VAT", 10), -79.0);
  EXPECT_EQ(table::get_field_real(fields, bytes_of(record), "Ilosc", 1), 123.45);
  EXPECT_EQ(table::get_field_long(fields, bytes_of(record), "NONE", 1), 0);
}

// A NUL ends a number like any other byte outside it; what follows it is not read.
TEST(FieldAccess, NumberStopsAtNul) {
  const std::vector<FieldDescriptor> fields = {descriptor("A", 6), descriptor("B", 6),
                                               descriptor("C", 6)};
  // A covers bytes 1 to 6 and stops at the NUL after 12; B covers bytes 7 to 12 and stops before
  // e5; C covers five NULs and the last 7, so it reads nothing and gives 0.
  const std::string_view record(
      " 12\0"
      "34 1.5\0e5\0\0\0\0\0"
      "7",
      19);
  EXPECT_EQ(table::get_field_real(fields, bytes_of(record), "A", 1), 12.0);
  EXPECT_EQ(table::get_field_real(fields, bytes_of(record), "B", 1), 1.5);
  EXPECT_EQ(table::get_field_real(fields, bytes_of(record), "C", 1), 0.0);
}

}  // namespace
