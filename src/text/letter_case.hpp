// Letter case as dBASE, DOS and Windows compare names: ASCII letters alone, so that a
// name's other bytes (a code page's letters, or UTF-8) match only themselves.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

// c in lower case when it is an ASCII capital letter; any other byte as it is.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether two names are the same but for the case of ASCII letters, as dBASE and DOS
// compare field and file names, and options are compared.
bool same_name_ignoring_case(std::string_view left, std::string_view right);

// How many letters must be inserted, deleted, replaced or swapped with their neighbour
// to make one name the other, letter case aside: the slips of the keys between a name
// typed and the name meant.
std::size_t edit_distance_ignoring_case(std::string_view from, std::string_view to);

}  // namespace text
