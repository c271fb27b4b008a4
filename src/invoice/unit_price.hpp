// The net unit price as the invoice writes it: fixed notation, exactly four decimals.
#pragma once

#include <cstddef>

namespace invoice {

// Room for the largest double written in full: a sign, 309 integer digits, a carry,
// the full stop and four decimals.
constexpr std::size_t kMaxUnitPriceLength = 320;

// Writes value to out, which has room for kMaxUnitPriceLength bytes, and returns the
// end of the text:
//   - zero of either sign: "0.0000";
//   - infinity: "1.#INF" or "-1.#INF"; not a number: "-1.#IND";
//   - anything else: the value rounded half away from zero to 17 significant digits,
//     then half away from zero at the fourth decimal, digits past the 17th significant
//     one counting as 0; a minus for every negative value, even one that rounds to
//     -0.0000. No exponent form: 1e300 is written with all its 301 integer digits.
char* write_unit_price(double value, char* out);

}  // namespace invoice
