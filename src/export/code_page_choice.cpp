// Which code page the tables' texts are in: what the marks decide, and how a choice they
// cannot make is explained.
#include "export/code_page_choice.hpp"

#include <algorithm>
#include <span>
#include <string_view>

#include "export/input_table.hpp"
#include "text/code_page.hpp"

namespace invoice_export {
namespace {

// The registry's names of the code pages counted, in the order the message lists them
// when their counts are equal.
constexpr std::array<std::string_view, kPolishCodePageCount> kPolishCodePageNames = {
    "cp852", "mazovia", "cp1250"};

// The eighteen letters.
constexpr std::u16string_view kPolishLetters = u"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ";

// Whether each byte is a Polish letter in the code page, by its row of the registry.
std::array<bool, 256> polish_letters_of(text::CodePage page) {
  std::array<bool, 256> is_letter{};
  const text::HighHalf* const characters = text::row_of(page).characters;
  for (std::size_t byte = 0x80; byte < is_letter.size() && characters != nullptr; ++byte) {
    const char16_t letter = (*characters)[byte - 0x80];
    is_letter[byte] = letter != 0 && kPolishLetters.find(letter) != std::u16string_view::npos;
  }
  return is_letter;
}

}  // namespace

bool read_table_headers(report::Diagnostics& diagnostics, std::string_view folder,
                        TableHeaders& headers) {
  for (std::size_t table = 0; table < invoice::kTableCount; ++table) {
    InputTable input;
    if (!open_input_table(diagnostics, input, invoice::kTableNames[table], folder)) return false;
    headers.marks[table] = input.table.header.language_driver;
    headers.records[table] = input.table.header.record_count;
  }
  return true;
}

MarkedCodePage decide_marked_code_page(const TableHeaders& headers) {
  MarkedCodePage marked;
  for (std::size_t table = 0; table < invoice::kTableCount; ++table) {
    const std::uint8_t mark = headers.marks[table];
    if (mark == 0) continue;  // the writer named none
    const std::optional<text::CodePage> page = text::code_page_of_language_driver(mark);
    if (!page) return {MarkedCodePage::Verdict::unknown, std::nullopt, table, 0};
    if (marked.page && *marked.page != *page) {
      return {MarkedCodePage::Verdict::differ, std::nullopt, marked.table, table};
    }
    marked = {MarkedCodePage::Verdict::agree, page, table, 0};
  }
  return marked;
}

void explain_marked_code_page(report::Diagnostics& diagnostics, const MarkedCodePage& marked,
                              const TableHeaders& headers, std::string_view folder) {
  switch (marked.verdict) {
    case MarkedCodePage::Verdict::agree:
      return;
    case MarkedCodePage::Verdict::unknown:
      report::unknown_code_page_mark(diagnostics, invoice::kTableNames[marked.table],
                                     headers.marks[marked.table]);
      return;
    case MarkedCodePage::Verdict::differ: {
      const auto page_of = [&headers](std::size_t table) {
        return text::code_page_name(*text::code_page_of_language_driver(headers.marks[table]));
      };
      report::code_pages_differ(diagnostics, invoice::kTableNames[marked.table],
                                page_of(marked.table), invoice::kTableNames[marked.other],
                                page_of(marked.other));
      return;
    }
    case MarkedCodePage::Verdict::none:
      // Which code page to name: what each reads in the tables' texts.
      if (const std::optional<PolishLetterCount> letters =
              count_polish_letters(diagnostics, folder)) {
        report::no_code_page_mark(diagnostics, letters->non_ascii, letters->pages);
      }
      return;
  }
}

std::optional<PolishLetterCount> count_polish_letters(report::Diagnostics& diagnostics,
                                                      std::string_view folder) {
  std::array<text::CodePage, kPolishCodePageCount> pages{};
  std::array<std::array<bool, 256>, kPolishCodePageCount> is_letter{};
  for (std::size_t page = 0; page < kPolishCodePageCount; ++page) {
    pages[page] = text::code_page_named(kPolishCodePageNames[page]).value_or(text::CodePage{});
    is_letter[page] = polish_letters_of(pages[page]);
  }
  PolishLetterCount count;
  std::array<std::size_t, kPolishCodePageCount> letters{};
  for (const char* name : invoice::kTableNames) {
    InputTable input;
    if (!open_input_table(diagnostics, input, name, folder)) return std::nullopt;
    const std::span<const table::FieldDescriptor> fields = table::table_fields(input.table);
    // The records the header counts: what lies after them is no part of the table, and
    // may be any size.
    for (std::uint32_t record = 0; record < input.table.header.record_count &&
                                   table::read_record_chunk(input.table, input.chunk);
         ++record) {
      std::size_t offset = 1;  // after the deletion flag
      for (const table::FieldDescriptor& field : fields) {
        // Character fields alone: fields of other types may hold any byte.
        const std::size_t end = std::min(offset + field.width, input.chunk.size());
        for (std::size_t at = offset; field.type == 'C' && at < end; ++at) {
          const auto byte = static_cast<unsigned char>(input.chunk[at]);
          count.non_ascii += byte >= 0x80 ? 1 : 0;
          for (std::size_t page = 0; page < kPolishCodePageCount; ++page) {
            letters[page] += is_letter[page][byte] ? 1 : 0;
          }
        }
        offset += field.width;
      }
    }
  }
  for (std::size_t page = 0; page < kPolishCodePageCount; ++page) {
    count.pages[page] = {text::code_page_name(pages[page]), letters[page]};
  }
  std::stable_sort(count.pages.begin(), count.pages.end(),
                   [](const report::LettersInCodePage& a, const report::LettersInCodePage& b) {
                     return a.count > b.count;
                   });
  return count;
}

}  // namespace invoice_export
