// The documents list the code pages of the registry: every list of code-page names in
// the README, the format reference, the manual page and the Windows README.txt is the
// registry's, in its order, and the language-driver bytes the README and the manual
// page give are the registry's, each with its code page.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "text/code_page.hpp"

namespace {

std::string read_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  EXPECT_TRUE(file.good()) << path;
  return text.str();
}

// A document's words as a reader sees them, one space between them: without markdown's
// backticks and asterisks, roff's font macros (".BR cp852 ," is "cp852,") and escapes.
std::string plain_words(const std::string& text) {
  std::istringstream lines(text);
  std::string joined;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with('.')) {
      const std::size_t space = line.find(' ');
      const std::string macro = line.substr(0, space);
      if (macro != ".B" && macro != ".I" && macro != ".BR" && macro != ".IR" && macro != ".BI" &&
          macro != ".RB") {
        line.clear();
      } else {
        line = space == std::string::npos ? "" : line.substr(space + 1);
        if (macro.size() == 3) std::erase(line, ' ');  // alternating fonts join their words
      }
    }
    joined += line + ' ';
  }
  std::string words;
  for (std::size_t at = 0; at < joined.size(); ++at) {
    const char c = joined[at];
    if (c == '`' || c == '*') continue;
    if (c == '\\' && at + 1 < joined.size() && joined[at + 1] == '-') continue;  // roff's \-
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      if (!words.empty() && words.back() != ' ') words += ' ';
    } else {
      words += c;
    }
  }
  return words;
}

const std::string kDocuments[] = {"README.md", "docs/invoice-format.md", "man/invoice-export.1",
                                  "packaging/windows/README.txt"};

// Each list of the code pages' names (wherever the first code page is followed by a
// comma) is the whole list, as the usage text gives it, with "or" before the last.
TEST(DocumentedCodePages, NamesAreTheRegistrys) {
  const std::string first(text::code_page_name(text::CodePage{}));
  const std::string list = text::code_page_list(text::CodePages::all, " or ");
  for (const std::string& document : kDocuments) {
    SCOPED_TRACE(document);
    const std::string words = plain_words(read_text(SOURCE_FOLDER "/" + document));
    int lists = 0;
    for (std::size_t at = words.find(first + ", "); at != std::string::npos;
         at = words.find(first + ", ", at + 1)) {
      ++lists;
      EXPECT_EQ(words.substr(at, list.size()), list);
    }
    EXPECT_GE(lists, 1) << "no list of the code pages";
  }
}

using Marks = std::set<std::pair<unsigned, std::string>>;  // byte, code page's name

// The bytes of a list such as "(0x64 and 0x23 code page 852, 0x69 Mazovia, ...)": each
// byte names the code page that follows it, by any name the registry takes.
Marks documented_marks(const std::string& list) {
  Marks marks;
  std::vector<unsigned> pending;
  std::istringstream words(list);
  for (std::string word; words >> word;) {
    if (word.ends_with(',')) word.pop_back();
    if (word.starts_with("0x")) {
      pending.push_back(static_cast<unsigned>(std::stoul(word, nullptr, 16)));
    } else if (word != "and" && word != "code" && word != "page") {
      const auto page = text::code_page_named(word);
      EXPECT_TRUE(page.has_value()) << word << " names no code page";
      for (const unsigned mark : pending) {
        marks.emplace(mark, page ? text::code_page_name(*page) : word);
      }
      pending.clear();
    }
  }
  EXPECT_TRUE(pending.empty()) << "bytes without a code page in " << list;
  return marks;
}

TEST(DocumentedCodePages, LanguageDriverBytesAreTheRegistrys) {
  Marks registry;
  for (const text::CodePageRow& row : text::code_page_rows()) {
    for (const unsigned char mark : row.language_drivers) {
      if (mark != 0) registry.emplace(mark, row.names[0]);
    }
  }
  for (const std::string document : {"README.md", "man/invoice-export.1"}) {
    SCOPED_TRACE(document);
    const std::string words = plain_words(read_text(SOURCE_FOLDER "/" + document));
    int lists = 0;
    for (std::size_t at = words.find("(0x"); at != std::string::npos;
         at = words.find("(0x", at + 1)) {
      ++lists;
      const std::size_t end = words.find(')', at);
      EXPECT_EQ(documented_marks(words.substr(at + 1, end - at - 1)), registry);
    }
    EXPECT_EQ(lists, 1) << "one list of the language-driver bytes";
  }
}

}  // namespace
