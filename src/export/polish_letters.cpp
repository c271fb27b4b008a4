// Which code page reads the tables' texts as Polish letters.
#include "export/polish_letters.hpp"

#include <algorithm>
#include <span>

#include "export/code_page.hpp"
#include "export/input_table.hpp"

namespace invoice_export {
namespace {

constexpr std::array<CodePage, kPolishCodePageCount> kPolishCodePages = {
    CodePage::cp852, CodePage::mazovia, CodePage::cp1250};

// The eighteen letters, as UTF-8.
constexpr std::string_view kPolishLetters = "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ";

// Whether each byte is a Polish letter in page, by the page's conversion into UTF-8.
std::array<bool, 256> polish_letters_of(CodePage page) {
  std::array<bool, 256> is_letter{};
  const std::optional<Conversion> into_utf8 = make_conversion(page, CodePage::utf8);
  for (std::size_t byte = 0x80; byte < is_letter.size() && into_utf8; ++byte) {
    const TargetBytes& letter = into_utf8->of_byte[byte];
    // A letter's UTF-8 starts with a lead byte, so it is found only where one starts.
    is_letter[byte] =
        letter.count != 0 &&
        kPolishLetters.find({letter.bytes.data(), letter.count}) != std::string_view::npos;
  }
  return is_letter;
}

}  // namespace

std::optional<PolishLetterCount> count_polish_letters(std::string_view folder) {
  std::array<std::array<bool, 256>, kPolishCodePageCount> is_letter{};
  for (std::size_t page = 0; page < kPolishCodePageCount; ++page) {
    is_letter[page] = polish_letters_of(kPolishCodePages[page]);
  }
  PolishLetterCount count;
  std::array<std::size_t, kPolishCodePageCount> letters{};
  for (const char* name : kTableNames) {
    InputTable input;
    if (!open_input_table(input, name, folder)) return std::nullopt;
    const std::span<const table::FieldDescriptor> fields = table::table_fields(input.file);
    while (table::read_record_chunk(input.file, input.chunk)) {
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
    count.pages[page] = {code_page_name(kPolishCodePages[page]), letters[page]};
  }
  std::stable_sort(
      count.pages.begin(), count.pages.end(),
      [](const PolishLetters& a, const PolishLetters& b) { return a.count > b.count; });
  return count;
}

}  // namespace invoice_export
