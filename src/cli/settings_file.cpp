// The shop's settings file: its text whatever Notepad saved it as, and its lines.
#include "cli/settings_file.hpp"

#include <algorithm>
#include <iterator>

#include "platform/process.hpp"
#include "text/unicode.hpp"

namespace cli {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string without(std::string_view text, char left_out) {
  std::string kept;
  std::copy_if(text.begin(), text.end(), std::back_inserter(kept),
               [left_out](char c) { return c != left_out; });
  return kept;
}

}  // namespace

std::string settings_text(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) return std::string(bytes.substr(kUtf8Mark.size()));
  if (bytes.starts_with(kUtf16LittleEndianMark)) {
    return text::utf8_of_utf16(bytes.substr(kUtf16LittleEndianMark.size()), false);
  }
  if (bytes.starts_with(kUtf16BigEndianMark)) {
    return text::utf8_of_utf16(bytes.substr(kUtf16BigEndianMark.size()), true);
  }
  // Text that is not UTF-8 is in the code page Notepad calls ANSI.
  return text::is_utf8(bytes) ? std::string(bytes) : platform::text_of_system_code_page(bytes);
}

std::vector<SettingLine> setting_lines(std::string_view text) {
  std::vector<SettingLine> lines;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    const std::string_view name = line.substr(0, equals);
    if (name.find('#') != std::string_view::npos) continue;
    SettingLine setting;
    setting.number = number;
    setting.name = without(without(without(name, ' '), '\t'), '"');
    setting.has_equals = equals != std::string_view::npos;
    if (setting.has_equals) setting.value = trimmed(without(line.substr(equals + 1), '"'));
    lines.push_back(std::move(setting));
  }
  return lines;
}

}  // namespace cli
