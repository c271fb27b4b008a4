// The command line as people type it: options, then the invoice file's path. An option
// is --name, with a value as --name=value or --name value; -- ends the options, so that
// a path may start with a dash. Any other argument that starts with a dash (or, on
// Windows, a slash and one letter) before the path is refused, rather than taken for
// the name of the invoice file, with the option probably meant. After the path, as GNU
// programs read their command lines, an option this program knows counts as if it
// stood before it; anything else there is not read, as it never was, and a warning
// names it.
#pragma once

#include <optional>

#include "report/messages.hpp"
#include "text/code_page.hpp"

namespace cli {

struct Options {
  const char* output = nullptr;             // the invoice file's path, as typed
  const char* tables = nullptr;             // --tables: their folder; null for the working folder
  std::optional<text::CodePage> from_code;  // --from-code: the tables' code page
  std::optional<text::CodePage> to_code;    // --to-code: the invoice file's code page
  bool warnings = true;     // the warnings on standard error; --no-warnings turns them off
  bool strict = false;      // --strict: the checks of the tables, and any warning fails the run
  bool no_clobber = false;  // --no-clobber: an existing output is refused
  bool no_sync = false;     // --no-sync: the invoice is not forced onto the disk
  bool info = false;        // --info: what the tables hold, and no invoice written
};

enum class Request : std::uint8_t {
  export_invoice,  // options holds what to do
  info,            // --info: tell what the tables hold; options.output may be null
  help,
  version,
  refused,  // a message said why
};

struct CommandLine {
  Request request = Request::refused;
  Options options;
  bool missing_path = false;  // refused for want of the invoice file's path
};

// Reads the arguments after the program's name. Says why, through diagnostics, when it
// refuses them, and names what it did not read; sets whether warnings are shown.
CommandLine read_command_line(report::Diagnostics& diagnostics, int argc, const char* const* argv);

}  // namespace cli
