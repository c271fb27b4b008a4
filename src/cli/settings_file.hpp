// The shop's settings file, as the guides give it: lines NAME=value, TABELE= the
// tables' folder, FAKTURA= the invoice file, DZIENNIK= the log and OPCJE= options as
// typed on a command line. Names are taken in any letter case and without spaces;
// spaces around a value, and double quotes anywhere in it, do not count. A line that
// starts with # is a comment, and so is one whose name holds a # (a setting put out
// of use, "# FAKTURA=..."). Notepad may have saved it in UTF-8 with or without its
// mark, in UTF-16 with its mark, or in the system's own code page, with CR LF or LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct SettingLine {
  std::size_t number = 0;   // the line's number in the file, from 1
  std::string name;         // as written, without spaces
  std::string value;        // without the spaces around it and without double quotes
  bool has_equals = false;  // false for a line that is neither a setting nor a comment
};

// The file's text as UTF-8, whatever Notepad saved it as.
std::string settings_text(std::string_view bytes);

// The settings among text's lines: neither blank nor comments.
std::vector<SettingLine> setting_lines(std::string_view text);

}  // namespace cli
