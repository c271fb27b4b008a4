// The texts --help and --version print: what the program does, every option, and
// its version, copyright and licence. Lines end as the system's own text does (LF,
// or CR LF on Windows) and are at most 80 columns wide, for a console window.
#pragma once

#include <string>

namespace cli {

std::string usage_text();
std::string version_text();

}  // namespace cli
