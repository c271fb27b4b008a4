// The texts --help and --version print: what the program does, every option, and
// its version, copyright and licence. Lines end as the system's own text does (LF,
// or CR LF on Windows) and are at most 80 columns wide, for a console window.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// The program's usage; with a launcher, the batch file export-invoice.bat's: its paths,
// the same options and the settings file it reads (settings; empty for none).
std::string usage_text(std::string_view launcher = {}, std::string_view settings = {});
std::string version_text();

}  // namespace cli
