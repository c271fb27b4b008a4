// Which code page reads the tables' texts as Polish letters: for tables that do not
// name their code page, so that the user can choose one knowing what each gives.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "report/messages.hpp"

namespace invoice_export {

// The code pages a Polish sales program writes its tables in: 852 and Mazovia (DOS)
// and 1250 (Windows), which disagree on most Polish letters.
constexpr std::size_t kPolishCodePageCount = 3;

struct PolishLetterCount {
  std::size_t non_ascii = 0;  // bytes 0x80 to 0xFF in the tables' character fields
  // For each code page, how many of those it reads as Polish letters, the most first.
  std::array<report::PolishLetters, kPolishCodePageCount> pages;
};

// Counts the bytes of the records each of the three tables counts in its header, in
// folder (the working folder when empty). Nothing, with a message, when a table cannot
// be opened.
std::optional<PolishLetterCount> count_polish_letters(report::Diagnostics& diagnostics,
                                                      std::string_view folder);

}  // namespace invoice_export
