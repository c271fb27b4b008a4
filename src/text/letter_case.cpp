// Letter case as dBASE, DOS and Windows compare names.
#include "text/letter_case.hpp"

#include <algorithm>

namespace text {

bool same_name_ignoring_case(std::string_view left, std::string_view right) {
  return left.size() == right.size() &&
         std::equal(left.begin(), left.end(), right.begin(),
                    [](char l, char r) { return ascii_lower(l) == ascii_lower(r); });
}

}  // namespace text
