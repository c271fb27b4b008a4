// The command line as people type it: options first, then the invoice file's path.
#include "cli/options.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/settings_file.hpp"
#include "platform/process.hpp"
#include "report/messages.hpp"
#include "text/letter_case.hpp"

namespace cli {
namespace {

enum class Option : std::uint8_t {
  help,
  version,
  tables,
  from_code,
  to_code,
  warnings,
  no_warnings,
  strict,
  no_clobber,
  no_sync,
  info,
  log,
  settings,
  no_wait
};

struct KnownOption {
  std::string_view name;
  Option option;
  bool takes_value;
};

constexpr KnownOption kKnownOptions[] = {
    {"--help", Option::help, false},
    {"--version", Option::version, false},
    {"--tables", Option::tables, true},
    {"--from-code", Option::from_code, true},
    {"--to-code", Option::to_code, true},
    {"--warnings", Option::warnings, false},
    {"--no-warnings", Option::no_warnings, false},
    {"--strict", Option::strict, false},
    {"--no-clobber", Option::no_clobber, false},
    {"--no-sync", Option::no_sync, false},
    {"--info", Option::info, false},
    {"--log", Option::log, true},
    {"--settings", Option::settings, true},
    {"--no-wait", Option::no_wait, false},
    {"-h", Option::help, false},
};

// The batch file's name, as its call of the program begins: --launcher=NAME.
constexpr std::string_view kLauncherOption = "--launcher=";

// A settings file is a few lines; anything larger is no settings file.
constexpr std::size_t kMaxSettingsSize = std::size_t{64} * 1024;

const KnownOption* known_option(std::string_view name) {
  for (const KnownOption& known : kKnownOptions) {
    if (known.name == name) return &known;
  }
  return nullptr;
}

bool same_letter(char a, char b) { return text::same_name_ignoring_case({&a, 1}, {&b, 1}); }

// Whether prefix begins name, letter case aside.
bool begins(std::string_view name, std::string_view prefix) {
  return prefix.size() <= name.size() &&
         text::same_name_ignoring_case(name.substr(0, prefix.size()), prefix);
}

// The options whose names start as a one-letter option does ("--tables" and
// "--to-code" for "-t"), with "-h" aside: it is an option of its own.
std::vector<const KnownOption*> options_starting_like(std::string_view argument) {
  std::vector<const KnownOption*> found;
  for (const KnownOption& known : kKnownOptions) {
    if (known.name.starts_with("--") && same_letter(known.name[2], argument[1])) {
      found.push_back(&known);
    }
  }
  return found;
}

// The option a mistyped one probably meant, with the value as typed ("--to-code=cp1250"
// for "--tocode=cp1250"), next being the argument after it: a code page's name given as
// an option ("--utf8": "--to-code=utf8"); for a one-letter option, the one option whose
// name starts with its letter, or the one of several that takes next as its value
// ("-t cp1250": "--to-code=cp1250"), or else all of them; the options it begins
// ("--from" for "--from-code"); or the one option within two typing slips of it. Empty
// when no option fits.
std::string option_meant(std::string_view argument, std::string_view next) {
  const std::size_t equals = argument.find('=');
  const std::string_view name = argument.substr(0, equals);
  const std::string_view value = equals == std::string_view::npos ? "" : argument.substr(equals);
  const std::string_view bare = name.substr(std::min(name.find_first_not_of('-'), name.size()));
  if (value.empty() && text::code_page_named(bare)) return "--to-code=" + std::string(bare);
  if (name.size() == 2 && name[0] == '-' && name[1] != '-') {
    const std::vector<const KnownOption*> starting = options_starting_like(name);
    std::string all;
    for (const KnownOption* known : starting) {
      if (value.empty() && known->option == Option::to_code && text::code_page_named(next)) {
        return "--to-code=" + std::string(next);
      }
      all += (all.empty() ? "" : " albo ") + std::string(known->name) + std::string(value);
    }
    return all;
  }
  // The options it begins, all of them ("--no": the three that start so).
  std::string begun;
  for (const KnownOption& known : kKnownOptions) {
    if (name.size() > 2 && known.name.starts_with("--") && begins(known.name, name)) {
      begun += (begun.empty() ? "" : " albo ") + std::string(known.name) + std::string(value);
    }
  }
  if (!begun.empty()) return begun;
  constexpr std::size_t kSlips = 2;
  std::vector<const KnownOption*> closest;
  std::size_t closest_distance = kSlips;
  for (const KnownOption& known : kKnownOptions) {
    if (!known.name.starts_with("--")) continue;  // -h is short enough to be anything
    const std::size_t distance = text::edit_distance_ignoring_case(name, known.name);
    if (distance < closest_distance) closest.clear();
    if (distance <= closest_distance) {
      closest_distance = distance;
      closest.push_back(&known);
    }
  }
  if (closest.size() != 1) return {};
  return std::string(closest.front()->name) + std::string(value);
}

// How to name a file whose name looks like an option: "./-h", or on Windows, for "/h",
// the file in the root folder by its full name ("C:\h"): "\h" would read as an escape.
std::string path_for_file_named(std::string_view argument) {
  if (argument.starts_with('/')) return platform::full_path_name(std::string(argument));
  return "./" + std::string(argument);
}

// "/help" on Windows, in any letter case, as "/?" is there.
bool is_slash_help(std::string_view argument) {
  return platform::slash_options() && argument.size() == 5 && argument[0] == '/' &&
         begins("/help", argument);
}

// An argument the command line takes for an option, or refuses as one. A dash alone
// is standard output, as for most programs.
bool looks_like_option(std::string_view argument) {
  if (argument.starts_with('-')) return argument != "-";
  const bool slash_and_letter = argument.size() == 2 && argument[0] == '/' &&
                                ((argument[1] >= 'a' && argument[1] <= 'z') ||
                                 (argument[1] >= 'A' && argument[1] <= 'Z') || argument[1] == '?');
  return slash_and_letter && platform::slash_options();
}

// What reading one command line or settings file works with.
struct Reading {
  report::Diagnostics& diagnostics;
  CommandLine& line;
  report::Source source;  // where the option being read stands, for its refusal
  bool launcher() const { return !line.launcher.name.empty(); }
};

// The code page a refused value probably meant, as the option to type; empty for none.
std::string code_page_meant(std::string_view option, std::string_view value,
                            text::CodePages which) {
  const std::optional<text::CodePage> near = text::code_page_near(value, which);
  if (!near) return {};
  return std::string(option) + "=" + std::string(text::code_page_name(*near));
}

// Sets what an option with its value says; false (with a message) for a value it
// does not take, or an option that has no place where it was read.
bool apply(Reading& reading, const KnownOption& known, std::string_view value, const char* text) {
  report::Diagnostics& diagnostics = reading.diagnostics;
  Options& options = reading.line.options;
  const bool in_settings = !reading.source.where.empty();
  switch (known.option) {
    case Option::help:
    case Option::version:
    case Option::settings:
      if (!in_settings) return true;
      report::option_not_here(diagnostics, reading.source, known.name,
                              "wpisz ja w wierszu polecenia");
      return false;
    case Option::tables:
      if (in_settings) {
        report::option_not_here(diagnostics, reading.source, known.name,
                                "folder tabel podaj w TABELE=");
        return false;
      }
      if (reading.launcher()) {
        report::option_not_here(diagnostics, reading.source, known.name,
                                "folder tabel podaj jako pierwsza sciezke albo w TABELE= w pliku "
                                "ustawien");
        return false;
      }
      options.tables = text;
      return true;
    case Option::log:
      if (in_settings) {
        report::option_not_here(diagnostics, reading.source, known.name,
                                "dziennik podaj w DZIENNIK=");
        return false;
      }
      options.log = text;
      return true;
    case Option::from_code:
      options.from_code = text::code_page_named(value);
      if (options.from_code && text::is_table_code_page(*options.from_code)) return true;
      report::bad_option_value(diagnostics, reading.source, known.name, value,
                               code_page_meant(known.name, value, text::CodePages::of_tables),
                               text::code_page_list(text::CodePages::of_tables, ", "));
      return false;
    case Option::to_code:
      options.to_code = text::code_page_named(value);
      if (options.to_code) return true;
      report::bad_option_value(diagnostics, reading.source, known.name, value,
                               code_page_meant(known.name, value, text::CodePages::all),
                               text::code_page_list(text::CodePages::all, ", "));
      return false;
    case Option::strict:
      options.strict = true;
      return true;
    case Option::warnings:
      options.warnings = true;
      return true;
    case Option::no_warnings:
      options.warnings = false;
      return true;
    case Option::no_clobber:
      options.no_clobber = true;
      return true;
    case Option::no_sync:
      options.no_sync = true;
      return true;
    case Option::info:
      options.info = true;
      return true;
    case Option::no_wait:
      options.no_wait = true;
      return true;
  }
  return false;
}

// What reading one option did.
enum class Taken : std::uint8_t { option, help, version, refused };

// Reads the option arguments[index] (a known one, or one that stands where options
// do), with its value from after "=" or from the next argument; index then stands on
// the option's last argument.
Taken take_option(Reading& reading, std::span<const char* const> arguments, std::size_t& index) {
  const std::string_view argument = arguments[index];
  if (argument == "/?" || is_slash_help(argument)) return Taken::help;
  const std::size_t equals = argument.find('=');
  const std::string_view name = argument.substr(0, equals);
  const KnownOption* known = known_option(name);
  if (known == nullptr) {
    const std::string_view next = index + 1 < arguments.size() ? arguments[index + 1] : "";
    report::unknown_option(reading.diagnostics, reading.source, argument,
                           option_meant(argument, next), path_for_file_named(argument));
    return Taken::refused;
  }
  const char* text = equals == std::string_view::npos ? nullptr : arguments[index] + equals + 1;
  if (known->takes_value && text == nullptr) {
    if (index + 1 == arguments.size()) {
      report::missing_option_value(reading.diagnostics, reading.source, known->name);
      return Taken::refused;
    }
    text = arguments[++index];
  } else if (!known->takes_value && text != nullptr) {
    report::option_takes_no_value(reading.diagnostics, reading.source, known->name);
    return Taken::refused;
  }
  if (!apply(reading, *known, text == nullptr ? "" : text, text)) return Taken::refused;
  if (known->option == Option::help) return Taken::help;
  if (known->option == Option::version) return Taken::version;
  return Taken::option;
}

// Whether an argument after the path is an option this program knows, to be read as
// if it stood before the path, as GNU programs read their command lines.
bool is_known_option(std::string_view argument) {
  if (is_slash_help(argument) || (argument == "/?" && platform::slash_options())) return true;
  return argument.starts_with('-') &&
         known_option(argument.substr(0, argument.find('='))) != nullptr;
}

// The settings file and the log the command line names, found before anything else on
// it is read, so that a refusal of anything else still reaches that log. The last of
// each counts, as when the command line is read.
struct NamedFirst {
  const char* settings = nullptr;
  const char* log = nullptr;
};

NamedFirst named_first(std::span<const char* const> arguments) {
  NamedFirst named;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string_view argument = arguments[index];
    if (argument == "--") break;
    for (const auto& [option, found] : {std::pair{std::string_view("--settings"), &named.settings},
                                        std::pair{std::string_view("--log"), &named.log}}) {
      if (argument == option && index + 1 < arguments.size()) {
        *found = arguments[index + 1];
      } else if (argument.starts_with(option) && argument.size() > option.size() &&
                 argument[option.size()] == '=') {
        *found = arguments[index] + option.size() + 1;
      }
    }
  }
  return named;
}

// What the settings file says of the log: its value and the line it stands on.
struct LogSetting {
  std::string value;
  std::string where;  // the settings file's line, for a refusal
};

// The settings the file names, as TABELE=, FAKTURA=, DZIENNIK= and OPCJE=.
enum class Setting : std::uint8_t { tables, invoice, log, options };

struct KnownSetting {
  std::string_view name;
  Setting setting;
};

constexpr KnownSetting kKnownSettings[] = {
    {"TABELE", Setting::tables},
    {"FAKTURA", Setting::invoice},
    {"DZIENNIK", Setting::log},
    {"OPCJE", Setting::options},
};

// The names of the settings as a message lists them: "TABELE=, FAKTURA=, ...".
std::string setting_names() {
  std::string names;
  for (const KnownSetting& known : kKnownSettings) {
    names += names.empty() ? "" : ", ";
    names += std::string(known.name) + "=";
  }
  return names;
}

// The words of OPCJE, split at spaces, each an argument as on the command line.
std::vector<const char*> option_words(std::list<std::string>& texts, std::string_view value) {
  std::vector<const char*> words;
  while (!value.empty()) {
    const std::size_t begin = value.find_first_not_of(" \t");
    if (begin == std::string_view::npos) break;
    value.remove_prefix(begin);
    const std::size_t end = std::min(value.find_first_of(" \t"), value.size());
    words.push_back(texts.emplace_back(value.substr(0, end)).c_str());
    value.remove_prefix(end);
  }
  return words;
}

// Reads the shop's settings file into the command line, whose own arguments follow;
// false (with a message for each wrong line, every line read all the same) when it
// cannot be read or holds a line this program cannot take. A settings file that the
// batch file names for every call (optional) may be missing.
bool read_settings(Reading& reading, const char* file, bool optional, LogSetting& log) {
  CommandLine& line = reading.line;
  platform::File opened;
  platform::FileVersion version;
  std::string bytes(kMaxSettingsSize + 1, '\0');
  platform::Error error = platform::open_for_reading(file, opened, version);
  const bool missing = error.problem == platform::Problem::no_such_file ||
                       error.problem == platform::Problem::no_such_folder;
  if (missing && optional) return true;
  platform::ReadResult read;
  if (!error) {
    read = platform::read_bytes(opened, bytes);
    error = read.error;
  }
  if (error) {
    report::settings_unreadable(reading.diagnostics, file, error, false);
    return false;
  }
  if (read.count > kMaxSettingsSize) {
    report::settings_unreadable(reading.diagnostics, file, {}, true);
    return false;
  }
  bytes.resize(read.count);
  bool taken = true;
  const std::string shown_file = report::shown_name(file);
  for (const SettingLine& setting : setting_lines(settings_text(bytes))) {
    reading.source.where =
        "Plik ustawien " + shown_file + ", wiersz " + std::to_string(setting.number);
    const KnownSetting* known = nullptr;
    for (const KnownSetting& candidate : kKnownSettings) {
      if (text::same_name_ignoring_case(setting.name, candidate.name)) known = &candidate;
    }
    if (!setting.has_equals) {
      report::setting_without_equals(reading.diagnostics, reading.source, setting_names());
      taken = false;
      continue;
    }
    if (known == nullptr) {
      std::string meant;
      for (const KnownSetting& candidate : kKnownSettings) {
        if (text::edit_distance_ignoring_case(setting.name, candidate.name) <= 2) {
          meant = std::string(candidate.name) + "=";
        }
      }
      report::unknown_setting(reading.diagnostics, reading.source, setting.name, meant,
                              setting_names());
      taken = false;
      continue;
    }
    switch (known->setting) {
      case Setting::tables:
      case Setting::invoice: {
        // An empty one keeps the default; any other names a full path, since a
        // scheduled task starts in a folder of its own.
        if (setting.value.empty()) break;
        if (!platform::is_full_path(setting.value)) {
          report::setting_not_full_path(reading.diagnostics, reading.source, known->name,
                                        setting.value, platform::full_path_form());
          taken = false;
          break;
        }
        const char* value = line.texts.emplace_back(setting.value).c_str();
        (known->setting == Setting::tables ? line.options.tables : line.options.output) = value;
        break;
      }
      case Setting::log:
        log = {setting.value, reading.source.where};
        break;
      case Setting::options: {
        const std::vector<const char*> words = option_words(line.texts, setting.value);
        for (std::size_t index = 0; index < words.size(); ++index) {
          const std::string_view word = words[index];
          const Taken took =
              looks_like_option(word) ? take_option(reading, words, index) : Taken::refused;
          if (took == Taken::option) continue;
          if (!looks_like_option(word)) {
            report::unknown_option(reading.diagnostics, reading.source, word, "", "");
          }
          taken = false;
          break;
        }
        break;
      }
    }
  }
  reading.source.where.clear();
  return taken;
}

// Where the log that the launcher's third path or DZIENNIK= names lies: a full path
// as it is, a bare name beside the invoice file; a name with a folder but not from
// the root is refused rather than guessed at (empty).
std::string place_of_log(Reading& reading, std::string_view log, const char* invoice) {
  if (platform::is_full_path(log)) return std::string(log);
  if (log.find_first_of(platform::path_separators()) == std::string_view::npos &&
      log.find(':') == std::string_view::npos) {
    const std::string_view path = invoice == nullptr ? "" : invoice;
    const std::size_t separator = path.find_last_of(platform::path_separators());
    if (separator == std::string_view::npos) return std::string(log);
    return std::string(path.substr(0, separator + 1)) + std::string(log);
  }
  report::log_place_refused(reading.diagnostics, reading.source, log, platform::full_path_form());
  return {};
}

}  // namespace

std::string launcher_usage_line(std::string_view launcher) {
  return "Uzycie: " + std::string(launcher) + " [OPCJE] [FOLDER-TABEL [PLIK-FAKTURY [DZIENNIK]]]";
}

CommandLine read_command_line(report::Diagnostics& diagnostics, int argc, const char* const* argv) {
  CommandLine line;
  Options& options = line.options;
  std::span<const char* const> arguments(argv + 1,
                                         argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
  const char* launcher_settings = nullptr;
  if (!arguments.empty() && std::string_view(arguments[0]).starts_with(kLauncherOption)) {
    line.launcher.name = arguments[0] + kLauncherOption.size();
    arguments = arguments.subspan(1);
    constexpr std::string_view kSettings = "--settings=";
    if (!arguments.empty() && std::string_view(arguments[0]).starts_with(kSettings)) {
      launcher_settings = arguments[0] + kSettings.size();
      arguments = arguments.subspan(1);
    }
    line.launcher.has_arguments = !arguments.empty();
  }
  const std::string usage_line = line.launcher.name.empty()
                                     ? std::string(report::kUsageLine)
                                     : launcher_usage_line(line.launcher.name);
  Reading reading{diagnostics, line, {usage_line, {}}};

  const NamedFirst named = named_first(arguments);
  options.log = named.log;
  LogSetting log_setting;
  bool refused = false;
  if (named.settings != nullptr || launcher_settings != nullptr) {
    line.settings = named.settings != nullptr ? named.settings : launcher_settings;
    refused =
        !read_settings(reading, named.settings != nullptr ? named.settings : launcher_settings,
                       named.settings == nullptr, log_setting);
  }

  const std::size_t most_paths = reading.launcher() ? 3 : 1;
  std::array<const char*, 3> paths{};
  std::size_t path_count = 0;
  bool options_ended = false;  // by "--": whatever follows is no option
  std::vector<const char*> ignored;
  // Read after a refused settings file too, for --help and for the log its paths name.
  bool arguments_refused = false;
  for (std::size_t index = 0; index < arguments.size() && !arguments_refused; ++index) {
    const std::string_view argument = arguments[index];
    if (!options_ended && argument == "--") {
      options_ended = true;
      continue;
    }
    const bool before_paths = path_count == 0 || reading.launcher();
    const bool option =
        !options_ended && (before_paths ? looks_like_option(argument) || is_slash_help(argument)
                                        : is_known_option(argument));
    if (option) {
      switch (take_option(reading, arguments, index)) {
        case Taken::option:
          continue;
        case Taken::help:
          line.request = Request::help;
          return line;
        case Taken::version:
          line.request = Request::version;
          return line;
        case Taken::refused:
          arguments_refused = true;
          continue;
      }
    }
    if (path_count < most_paths) {
      paths[path_count++] = arguments[index];
    } else if (reading.launcher()) {
      report::too_many_paths(diagnostics, reading.source, argument);
      arguments_refused = true;
    } else {
      ignored.push_back(arguments[index]);
    }
  }

  refused = refused || arguments_refused;
  // The paths: in the launcher's order, an empty one keeping what the settings say.
  if (reading.launcher()) {
    if (paths[0] != nullptr && paths[0][0] != '\0') options.tables = paths[0];
    if (paths[1] != nullptr && paths[1][0] != '\0') options.output = paths[1];
    if (options.tables == nullptr) options.tables = kLauncherTables;
    if (options.output == nullptr) options.output = kLauncherInvoice;
  } else if (paths[0] != nullptr) {
    options.output = paths[0];
  }
  // The log: --log as typed; else the launcher's third path or DZIENNIK=, a bare name
  // beside the invoice file.
  const char* launcher_log =
      reading.launcher() && paths[2] != nullptr && paths[2][0] != '\0' ? paths[2] : nullptr;
  if (options.log == nullptr && (launcher_log != nullptr || !log_setting.value.empty())) {
    if (launcher_log == nullptr) reading.source.where = log_setting.where;
    const std::string place = place_of_log(
        reading, launcher_log != nullptr ? launcher_log : log_setting.value, options.output);
    reading.source.where.clear();
    if (place.empty()) {
      refused = true;
    } else {
      options.log = line.texts.emplace_back(place).c_str();
    }
  }
  if (refused) return line;

  if (options.output == nullptr && !options.info) {
    report::missing_argument(diagnostics);
    line.missing_path = true;
    return line;
  }
  // --no-warnings anywhere on the command line keeps this one off too.
  diagnostics.warnings_shown = options.warnings;
  if (!ignored.empty()) report::warn_ignored_arguments(diagnostics, ignored);
  line.request = options.info ? Request::info : Request::export_invoice;
  return line;
}

}  // namespace cli
