// The program's rule for reading a field's text as a number, and for truncating the
// number to an integer.
#pragma once

#include <cstdint>
#include <string_view>

namespace table {

// Reads a field's text (its first kMaxFieldText bytes, a field's most) as a number:
// white space skipped, then the longest prefix of the form [sign] digits [. digits] |
// [sign] . digits, optionally followed by an exponent letter E, e, D or d with [sign]
// digits. Anything else ends the number (a comma too). No digits gives +0.0; the value
// is the nearest double, infinity beyond the range and a signed zero below it. And
// whether the text (up to a NUL) is that number and nothing else, or blank: white
// space, the number, white space. "1,5" and "12x" are not: the number ends before their
// last bytes. One reading gives both.
struct NumberText {
  double value;
  bool whole;
};
NumberText read_number_text(std::string_view text);

// A real number truncated toward zero, keeping the low 32 bits of the 64-bit result;
// beyond the 64-bit range, or not a number, it is 0. Inline, as every position's VAT
// rate takes it.
inline std::int32_t truncate_to_long(double value) {
  // Both bounds are powers of two, so exactly representable.
  constexpr double kLow = -9223372036854775808.0;
  constexpr double kHigh = 9223372036854775808.0;
  if (!(value >= kLow && value < kHigh)) return 0;
  const auto whole = static_cast<std::int64_t>(value);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
}

}  // namespace table
