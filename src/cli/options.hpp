// The command line as people type it: options, then the invoice file's path. An option
// is --name, with a value as --name=value or --name value; -- ends the options, so that
// a path may start with a dash. Any other argument that starts with a dash (or, on
// Windows, a slash and one letter) before the path is refused, rather than taken for
// the name of the invoice file, with the option probably meant. After the path, as GNU
// programs read their command lines, an option this program knows counts as if it
// stood before it; anything else there is not read, as it never was, and a warning
// names it.
//
// A shop's settings file (--settings) gives what the command line leaves out: the
// tables' folder, the invoice file, the log and options, which the command line's own
// options follow. And the batch file export-invoice.bat hands its command line on
// (--launcher, first), whose paths are the tables' folder, the invoice file and the log.
#pragma once

#include <list>
#include <optional>
#include <string>
#include <string_view>

#include "report/messages.hpp"
#include "text/code_page.hpp"

namespace cli {

struct Options {
  const char* output = nullptr;             // the invoice file's path, as typed
  const char* tables = nullptr;             // --tables: their folder; null for the working folder
  std::optional<text::CodePage> from_code;  // --from-code: the tables' code page
  std::optional<text::CodePage> to_code;    // --to-code: the invoice file's code page
  bool warnings = true;       // the warnings on standard error; --no-warnings turns them off
  bool strict = false;        // --strict: the checks of the tables, and any warning fails the run
  bool no_clobber = false;    // --no-clobber: an existing output is refused
  bool no_sync = false;       // --no-sync: the invoice is not forced onto the disk
  bool info = false;          // --info: what the tables hold, and no invoice written
  const char* log = nullptr;  // --log: the file the run's line is added to; null for none
  bool no_wait = false;       // --no-wait: never wait for a key
};

enum class Request : std::uint8_t {
  export_invoice,  // options holds what to do
  info,            // --info: tell what the tables hold; options.output may be null
  help,
  version,
  refused,  // a message said why
};

// The batch file export-invoice.bat, which passes its own command line on: its name
// first (--launcher=NAME), then the shop's settings file it reads, then what it was
// given. Its paths are the tables' folder, the invoice file and the log, in that order
// (an empty one keeps what the settings say); what neither names is
// kLauncherTables and kLauncherInvoice.
struct Launcher {
  std::string name;            // empty: the program was called for itself
  bool has_arguments = false;  // the batch file was given arguments of its own
};

constexpr const char* kLauncherTables = R"(C:\Sprzedaz\Eksport)";
constexpr const char* kLauncherInvoice = R"(C:\Import\faktura.txt)";

struct CommandLine {
  Request request = Request::refused;
  Options options;            // as far as read, for a refused command line too
  bool missing_path = false;  // refused for want of the invoice file's path
  Launcher launcher;
  std::string settings;          // the settings file read; empty for none
  std::list<std::string> texts;  // what the settings file gave, which options point into
};

// The batch file's usage line, which its --help starts with and a refused command line
// of it is told with.
std::string launcher_usage_line(std::string_view launcher);

// Reads the arguments after the program's name. Says why, through diagnostics, when it
// refuses them, and names what it did not read; sets whether warnings are shown. The
// log that a refused command line names, on it or in the settings file, is in options.
CommandLine read_command_line(report::Diagnostics& diagnostics, int argc, const char* const* argv);

}  // namespace cli
