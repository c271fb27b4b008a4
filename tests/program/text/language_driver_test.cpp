// The language-driver bytes of the code-page registry against an independent dBASE
// writer, python3-dbf: a table it writes with each byte must carry that byte, and it
// must read the table's texts in the code page the registry gives the byte. Mazovia,
// which it knows but cannot write, it must at least describe as Mazovia.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.hpp"
#include "temp_folder.hpp"
#include "text/code_page.hpp"

namespace {

struct WritersView {
  std::string stamped;  // the byte in the header, in hexadecimal; "--" when not written
  std::string codec;    // the code page it reads the texts in; "-" for none
  std::string description;
};

std::string hex_byte(unsigned byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02x", byte);
  return text;
}

// What python3-dbf makes of each mark (tests/writers/language_drivers.py), by mark.
std::map<std::string, WritersView> writers_view(const std::vector<unsigned>& marks) {
  const fixture::TempFolder folder;
  std::string command =
      "/usr/bin/python3 '" WRITERS_FOLDER "/language_drivers.py' '" + folder.path.string() + "'";
  for (const unsigned mark : marks) command += " " + hex_byte(mark);
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string output;
  char buffer[512];
  for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, read);
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  std::map<std::string, WritersView> view;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string mark;
    WritersView seen;
    fields >> mark >> seen.stamped >> seen.codec >> std::ws;
    std::getline(fields, seen.description);
    view[mark] = seen;
  }
  return view;
}

std::string lower(std::string text) {
  for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

TEST(LanguageDrivers, AnIndependentWriterTakesEachMarkForItsCodePage) {
  if (fixture::program_is_another_build()) GTEST_SKIP() << "checks the registry, not a program";
  std::vector<unsigned> marks;
  for (const text::CodePageRow& row : text::code_page_rows()) {
    for (const unsigned char mark : row.language_drivers) {
      if (mark != 0) marks.push_back(mark);
    }
  }
  const std::map<std::string, WritersView> view = writers_view(marks);
  for (const unsigned mark : marks) {
    const text::CodePage page =
        text::code_page_of_language_driver(static_cast<unsigned char>(mark)).value();
    const std::string name(text::code_page_name(page));
    SCOPED_TRACE("mark 0x" + hex_byte(mark) + ", " + name);
    const auto seen = view.find(hex_byte(mark));
    ASSERT_NE(seen, view.end()) << "python3-dbf does not know the mark";
    if (seen->second.codec == "-") {
      EXPECT_NE(lower(seen->second.description).find(name), std::string::npos)
          << seen->second.description;
      continue;
    }
    EXPECT_EQ(seen->second.stamped, hex_byte(mark));
    const auto read_in = text::code_page_named(seen->second.codec);
    EXPECT_EQ(read_in ? text::code_page_name(*read_in) : "no code page of ours", name)
        << "python3-dbf reads it in " << seen->second.codec;
  }
}

}  // namespace
