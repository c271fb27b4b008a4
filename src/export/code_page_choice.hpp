// Which code page the tables' texts are in, for --to-code without --from-code: what the
// marks in their headers decide, and, apart from that, how the run explains a choice
// the marks cannot make: for tables that name no code page, which Polish code page
// reads their texts as Polish letters, so that the user can choose one knowing what
// each gives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "invoice/table_names.hpp"
#include "report/messages.hpp"
#include "text/code_page.hpp"

namespace invoice_export {

// What the three tables' headers say: each one's code-page mark (0: none) and record
// count, in the order of invoice::kTableNames.
struct TableHeaders {
  std::array<std::uint8_t, invoice::kTableCount> marks{};
  std::array<std::uint32_t, invoice::kTableCount> records{};
};

// Reads the headers of the tables in folder (the working folder when empty); false,
// with a message, when a table cannot be opened.
bool read_table_headers(report::Diagnostics& diagnostics, std::string_view folder,
                        TableHeaders& headers);

// What the marks decide: the code page every table that names one names.
struct MarkedCodePage {
  enum class Verdict : std::uint8_t {
    agree,    // page is the code page of every mark
    none,     // no table names its code page
    unknown,  // table names one this program does not know
    differ,   // table and other name different code pages
  };
  Verdict verdict = Verdict::none;
  std::optional<text::CodePage> page;
  std::size_t table = 0;
  std::size_t other = 0;
};
MarkedCodePage decide_marked_code_page(const TableHeaders& headers);

// Says, as a message, why the marks decide no code page (any verdict but agree); where
// no table names one, with how many of the bytes beyond ASCII each Polish code page
// reads as Polish letters, counted over the tables in folder.
void explain_marked_code_page(report::Diagnostics& diagnostics, const MarkedCodePage& marked,
                              const TableHeaders& headers, std::string_view folder);

// The code pages a Polish sales program writes its tables in: 852 and Mazovia (DOS)
// and 1250 (Windows), which disagree on most Polish letters.
constexpr std::size_t kPolishCodePageCount = 3;

struct PolishLetterCount {
  std::size_t non_ascii = 0;  // bytes 0x80 to 0xFF in the tables' character fields
  // For each code page, how many of those it reads as Polish letters, the most first.
  std::array<report::LettersInCodePage, kPolishCodePageCount> pages;
};

// Counts the bytes of the records each of the three tables counts in its header, in
// folder (the working folder when empty). Nothing, with a message, when a table cannot
// be opened.
std::optional<PolishLetterCount> count_polish_letters(report::Diagnostics& diagnostics,
                                                      std::string_view folder);

}  // namespace invoice_export
