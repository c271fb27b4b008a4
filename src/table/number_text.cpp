// The program's rule for reading a field's text as a number. One scan reads the white
// space, the sign and the digits; the form numeric fields nearly always hold is
// converted right there, and anything else (an exponent, more digits) by with_exponent.
#include "table/number_text.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>
#include <system_error>

#include "table/table_file.hpp"

namespace table {
namespace {

// Exponents are capped here: no field is wide enough for the mantissa to bring a
// larger exponent back into the range of a double.
constexpr int kExponentCap = 5201;

// Longest number text handed to the conversion: a field's 255 bytes at most, then
// 'e' and a capped exponent.
constexpr std::size_t kNumberTextCapacity = kMaxFieldText + 16;

// A mantissa of up to 19 digits fits 64 bits; up to 2^53 it is exact as a double, as
// are the powers of ten up to 10^22. Below 10^15 a mantissa of any number of fraction
// digits is exact, and so is its divisor.
constexpr std::ptrdiff_t kMaxExactDigits = 19;
constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;
constexpr std::ptrdiff_t kMaxExactPower = 22;
constexpr std::ptrdiff_t kMaxPlainDigits = 15;
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_exponent_letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

struct ReadNumber {
  double value;
  const char* end;  // just after the number in the text, or the text's start when it holds none
};

// The digits of a number, and where they lie in its text.
struct Mantissa {
  std::uint64_t value;  // the digits read as one integer, exact up to 19 digits
  bool negative;
  const char* begin;  // the digits and the full stop among them, if any
  const char* end;
  std::ptrdiff_t digit_count;
  std::ptrdiff_t fraction_count;  // digits after the full stop
};

// The number whose mantissa has been read, followed by the bytes [at, text_end): an
// exponent, when an exponent letter with digits comes next, and the conversion. A
// mantissa of up to 19 digits whose value and power of ten are exact doubles takes one
// correctly rounded multiplication or division; anything else goes to std::from_chars,
// in the form it reads: no plus sign, 'e' for every exponent letter, the exponent
// capped.
ReadNumber with_exponent(const Mantissa& mantissa, const char* at, const char* text_end) {
  const char* number_end = mantissa.end;
  int exponent = 0;
  if (at < text_end && is_exponent_letter(*at)) {
    const char* digit = at + 1;
    const bool exponent_negative = digit < text_end && *digit == '-';
    if (digit < text_end && (*digit == '+' || *digit == '-')) ++digit;
    const char* const digits_begin = digit;
    for (; digit < text_end && is_digit(*digit); ++digit) {
      exponent = std::min(exponent * 10 + (*digit - '0'), kExponentCap);
    }
    if (exponent_negative) exponent = -exponent;
    if (digit > digits_begin) number_end = digit;
  }

  if (mantissa.digit_count <= kMaxExactDigits) {
    if (mantissa.value == 0) return {mantissa.negative ? -0.0 : 0.0, number_end};
    const std::ptrdiff_t scale = exponent - mantissa.fraction_count;
    if (mantissa.value <= kMaxExactMantissa && scale >= -kMaxExactPower &&
        scale <= kMaxExactPower) {
      auto value = static_cast<double>(mantissa.value);
      value = scale < 0 ? value / kPowersOfTen[-scale] : value * kPowersOfTen[scale];
      return {mantissa.negative ? -value : value, number_end};
    }
  }

  char number[kNumberTextCapacity];
  char* out = number;
  if (mantissa.negative) *out++ = '-';
  out = std::copy(mantissa.begin, mantissa.end, out);
  *out++ = 'e';
  out = std::to_chars(out, number + kNumberTextCapacity, exponent).ptr;
  double value = 0.0;
  if (std::from_chars(number, out, value).ec == std::errc::result_out_of_range) {
    // A mantissa of at most 255 bytes lies between 10^-255 and 10^255, so only a
    // positive exponent overflows and only a negative one underflows.
    const double magnitude = exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    value = mantissa.negative ? -magnitude : magnitude;
  }
  return {value, number_end};
}

// The number at the start of text, by the rule. The form numeric fields nearly always
// hold, 1 to 15 digits with no exponent, is read right here: its mantissa and power of
// ten are exact doubles, so one correctly rounded division gives the nearest double.
// Inline in both callers, the common form costs no call beyond theirs.
inline ReadNumber read_number(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  for (; at < end; ++at) {
    if (*at == ' ') continue;  // the filling of numeric fields, by the first test alone
    if (!is_space(*at)) break;
  }
  const bool negative = at < end && *at == '-';
  if (at < end && (*at == '+' || *at == '-')) ++at;

  // Digits with at most one full stop among them, "5." and ".5" too, read as one
  // integer. Past 19 digits the integer wraps; with_exponent does not use it then.
  const char* const digits_begin = at;
  const char* point = nullptr;
  std::uint64_t mantissa = 0;
  for (; at < end; ++at) {
    const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
    if (digit <= 9) {
      mantissa = mantissa * 10 + digit;
    } else if (*at == '.' && point == nullptr) {
      point = at;
    } else {
      break;
    }
  }
  const std::ptrdiff_t fraction_count = point == nullptr ? 0 : at - point - 1;
  const std::ptrdiff_t digit_count = at - digits_begin - (point == nullptr ? 0 : 1);
  if (digit_count == 0) return {0.0, text.data()};  // a sign or a full stop alone

  if (digit_count <= kMaxPlainDigits && !(at < end && is_exponent_letter(*at))) {
    // Below 10^15, so the signed conversion (one instruction) is exact.
    const double value =
        static_cast<double>(static_cast<std::int64_t>(mantissa)) / kPowersOfTen[fraction_count];
    return {negative ? -value : value, at};  // -0 keeps its sign
  }
  return with_exponent({mantissa, negative, digits_begin, at, digit_count, fraction_count}, at,
                       end);
}

}  // namespace

NumberText read_number_text(std::string_view text) {
  text = text.substr(0, kMaxFieldText);
  const ReadNumber number = read_number(text);
  // What follows the number (or the whole text when it holds none) is white space up
  // to its end or a NUL; usually nothing follows, as numbers are right-aligned.
  const char* const end = text.data() + text.size();
  for (const char* at = number.end; at < end && *at != '\0'; ++at) {
    if (!is_space(*at)) return {number.value, false};
  }
  return {number.value, true};
}

}  // namespace table
