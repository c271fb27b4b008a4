// The program's rule for reading a field's text as a number. The form numeric fields
// nearly always hold, right-aligned in spaces and at most 16 bytes wide, is read sixteen
// bytes at once by read_field_number where the processor has SSE2 (every x86-64 one
// does); anything else by one scan that reads the white
// space, the sign and the digits, converting the common forms right there and the rest
// (an exponent, more digits) in with_exponent.
#include "table/number_text.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <limits>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr std::uint64_t kPowersOfTenInteger[] = {1,
                                                 10,
                                                 100,
                                                 1000,
                                                 10000,
                                                 100000,
                                                 1000000,
                                                 10000000,
                                                 100000000,
                                                 1000000000,
                                                 10000000000,
                                                 100000000000,
                                                 1000000000000,
                                                 10000000000000,
                                                 100000000000000,
                                                 1000000000000000,
                                                 10000000000000000};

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

#if defined(__SSE2__)
// Sixteen bytes of a field, eight in each word, byte i of the window in byte i % 8 of
// word i / 8 counted from the lowest: the field right-aligned, spaces before it.
struct Window {
  std::uint64_t low;
  std::uint64_t high;
};

constexpr std::uint64_t kSpaces = 0x2020202020202020;

std::uint64_t load_word(const char* from) {
  std::uint64_t word = 0;
  std::memcpy(&word, from, sizeof word);
  return word;
}

std::uint64_t load_half(const char* from) {
  std::uint32_t half = 0;
  std::memcpy(&half, from, sizeof half);
  return half;
}

// The window of a text of 1 to 16 bytes, read in whole words where the text has them:
// two overlapping reads cover any size, and shifts line them up.
Window window_of(const char* text, std::size_t size) {
  if (size >= 8) {
    const std::uint64_t last = load_word(text + size - 8);
    if (size == 8) return {kSpaces, last};
    if (size == 16) return {load_word(text), last};
    const std::size_t filling = 8 * (16 - size);  // bits of spaces in the low word, 8 to 56
    return {(load_word(text) << filling) | (kSpaces >> (64 - filling)), last};
  }
  if (size >= 4) {
    // The last four bytes make the high half; the first four, shifted up by the
    // filling, the low half, spaces below them.
    const std::size_t filling = 8 * (8 - size);  // 8 to 32
    const std::uint64_t low_half =
        ((load_half(text) << filling) & 0xFFFFFFFF) | (0x20202020 >> (32 - filling));
    return {kSpaces, (load_half(text + size - 4) << 32) | low_half};
  }
  std::uint64_t high = kSpaces;
  for (std::size_t i = 0; i < size; ++i) {
    high = (high >> 8) | (std::uint64_t{static_cast<unsigned char>(text[i])} << 56);
  }
  return {kSpaces, high};
}

// The sixteen decimal digits of window, one in each byte, the first in its lowest, as
// an integer: pairs, then fours, then eights, each step in every part at once.
std::uint64_t sixteen_digits(__m128i window) {
  // Each 16-bit part: its first byte times 10 plus its second.
  const __m128i pairs = _mm_add_epi16(
      _mm_mullo_epi16(_mm_and_si128(window, _mm_set1_epi16(0xFF)), _mm_set1_epi16(10)),
      _mm_srli_epi16(window, 8));
  // Each 32-bit part: its first pair times 100 plus its second; then below 10^4, so
  // packed into 16 bits without loss, and each 32-bit part of those its first four
  // times 10^4 plus its second (below 10^8).
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));  // 100, 1
  const __m128i eights =
      _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x00012710));  // 10^4, 1
  const auto first = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
  const auto second = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
  return std::uint64_t{first} * 100000000 + second;
}

// The bytes of window equal to c, one bit for each, byte i at bit i.
unsigned bytes_equal(__m128i window, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(window, _mm_set1_epi8(c))));
}

// A field's number in the form numeric fields nearly always hold, at most 16 bytes
// wide: spaces, a minus sign perhaps, digits with at most one full stop among them and
// a digit last; 1 to 15 digits, so that the mantissa and its power of ten are exact
// doubles and one correctly rounded division gives the nearest double. Anything else
// is left to the whole rule (read is false). The bytes are sorted sixteen at a time.
struct FieldNumber {
  double value;
  bool read;
};

FieldNumber read_field_number(std::string_view text) {
  if (text.size() - 1 >= 16) return {0.0, false};  // empty, or wider than the window
  const Window words = window_of(text.data(), text.size());
  const __m128i window =
      _mm_set_epi64x(static_cast<std::int64_t>(words.high), static_cast<std::int64_t>(words.low));
  // A byte less '0' is a digit's value when it is at most 9 (unsigned: below '0' wraps).
  __m128i values = _mm_sub_epi8(window, _mm_set1_epi8('0'));
  const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  const auto digits = static_cast<unsigned>(_mm_movemask_epi8(is_digit));
  const unsigned spaces = bytes_equal(window, ' ');
  const unsigned minus = bytes_equal(window, '-');
  const unsigned point = bytes_equal(window, '.');
  // Nothing else; the spaces first, the sign right after them; one full stop at most;
  // a digit last; not sixteen digits.
  if ((digits | spaces | minus | point) != 0xFFFF || (spaces & (spaces + 1)) != 0 ||
      (minus != 0 && minus != spaces + 1) || (point & (point - 1)) != 0 || (digits & 0x8000) == 0 ||
      digits == 0xFFFF) {
    return {0.0, false};
  }

  // The full stop reads as a zero digit between the integer and the fraction, taken
  // out below; the spaces and the sign as zeros in front.
  values = _mm_and_si128(values, is_digit);
  std::uint64_t mantissa = sixteen_digits(values);
  int fraction_count = 0;
  if (point != 0) {
    fraction_count = 15 - std::countr_zero(point);
    const std::uint64_t above_point = kPowersOfTenInteger[fraction_count + 1];
    const std::uint64_t integer = mantissa / above_point;
    mantissa = integer * kPowersOfTenInteger[fraction_count] + (mantissa - integer * above_point);
  }
  // Below 10^15, so the signed conversion (one instruction) is exact.
  const double value =
      static_cast<double>(static_cast<std::int64_t>(mantissa)) / kPowersOfTen[fraction_count];
  return {minus != 0 ? -value : value, true};  // -0 keeps its sign
}
#else
struct FieldNumber {
  double value;
  bool read;
};

// Without SSE2 every number takes the whole rule.
FieldNumber read_field_number(std::string_view /*text*/) { return {0.0, false}; }
#endif

// Any text by the whole rule. Apart, so that the fast path needs none of its room.
[[gnu::noinline]] NumberText read_any_number_text(std::string_view text) {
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

}  // namespace

NumberText read_number_text(std::string_view text) {
  const FieldNumber field = read_field_number(text);
  if (field.read) return {field.value, true};
  return read_any_number_text(text);
}

}  // namespace table
