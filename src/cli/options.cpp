// The command line as people type it: options first, then the invoice file's path.
#include "cli/options.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
  info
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
    {"-h", Option::help, false},
};

const KnownOption* known_option(std::string_view name) {
  for (const KnownOption& known : kKnownOptions) {
    if (known.name == name) return &known;
  }
  return nullptr;
}

bool same_letter(char a, char b) { return text::same_name_ignoring_case({&a, 1}, {&b, 1}); }

// How many letters must be inserted, deleted, replaced or swapped with their
// neighbour to make one name the other, letter case aside.
std::size_t edit_distance(std::string_view from, std::string_view to) {
  // Three rows of the table of distances between prefixes: two back, one back, this.
  std::vector<std::size_t> before(to.size() + 1);
  std::vector<std::size_t> previous(to.size() + 1);
  std::vector<std::size_t> current(to.size() + 1);
  for (std::size_t j = 0; j <= to.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const bool same = same_letter(from[i - 1], to[j - 1]);
      current[j] =
          std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && same_letter(from[i - 1], to[j - 2]) &&
          same_letter(from[i - 2], to[j - 1])) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[to.size()];
}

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
    const std::size_t distance = edit_distance(name, known.name);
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

// Sets what an option with its value says; false (with a message) for a value it
// does not take.
bool apply(report::Diagnostics& diagnostics, Options& options, const KnownOption& known,
           std::string_view value, const char* text) {
  switch (known.option) {
    case Option::help:
    case Option::version:
      return true;
    case Option::tables:
      options.tables = text;
      return true;
    case Option::from_code:
      options.from_code = text::code_page_named(value);
      if (options.from_code && text::is_table_code_page(*options.from_code)) return true;
      report::bad_option_value(diagnostics, known.name, value,
                               text::code_page_list(text::CodePages::of_tables, ", "));
      return false;
    case Option::to_code:
      options.to_code = text::code_page_named(value);
      if (options.to_code) return true;
      report::bad_option_value(diagnostics, known.name, value,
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
  }
  return false;
}

}  // namespace

namespace {

// What reading one option did.
enum class Taken : std::uint8_t { option, help, version, refused };

// Reads the option argv[index] (a known one, or one on the command line before the
// path), with its value from after "=" or from the next argument; index then stands
// on the option's last argument.
Taken take_option(report::Diagnostics& diagnostics, int argc, const char* const* argv, int& index,
                  Options& options) {
  const std::string_view argument = argv[index];
  if (argument == "/?" || is_slash_help(argument)) return Taken::help;
  const std::size_t equals = argument.find('=');
  const std::string_view name = argument.substr(0, equals);
  const KnownOption* known = known_option(name);
  if (known == nullptr) {
    const std::string_view next = index + 1 < argc ? argv[index + 1] : "";
    report::unknown_option(diagnostics, argument, option_meant(argument, next),
                           path_for_file_named(argument));
    return Taken::refused;
  }
  if (known->option == Option::help) return Taken::help;
  if (known->option == Option::version) return Taken::version;
  const char* text = equals == std::string_view::npos ? nullptr : argv[index] + equals + 1;
  if (known->takes_value && text == nullptr) {
    if (index + 1 == argc) {
      report::missing_option_value(diagnostics, known->name);
      return Taken::refused;
    }
    text = argv[++index];
  } else if (!known->takes_value && text != nullptr) {
    report::option_takes_no_value(diagnostics, known->name);
    return Taken::refused;
  }
  return apply(diagnostics, options, *known, text == nullptr ? "" : text, text) ? Taken::option
                                                                                : Taken::refused;
}

// Whether an argument after the path is an option this program knows, to be read as
// if it stood before the path, as GNU programs read their command lines.
bool is_known_option(std::string_view argument) {
  if (is_slash_help(argument) || (argument == "/?" && platform::slash_options())) return true;
  return argument.starts_with('-') &&
         known_option(argument.substr(0, argument.find('='))) != nullptr;
}

}  // namespace

CommandLine read_command_line(report::Diagnostics& diagnostics, int argc, const char* const* argv) {
  CommandLine line;
  Options& options = line.options;
  bool options_ended = false;  // by "--": whatever follows is no option
  std::vector<const char*> ignored;
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (!options_ended && argument == "--") {
      options_ended = true;
      continue;
    }
    const bool before_path = options.output == nullptr;
    const bool option =
        !options_ended && (before_path ? looks_like_option(argument) || is_slash_help(argument)
                                       : is_known_option(argument));
    if (!option) {
      if (before_path) {
        options.output = argv[index];
      } else {
        ignored.push_back(argv[index]);
      }
      continue;
    }
    switch (take_option(diagnostics, argc, argv, index, options)) {
      case Taken::option:
        break;
      case Taken::help:
        return {Request::help, {}};
      case Taken::version:
        return {Request::version, {}};
      case Taken::refused:
        return {};
    }
  }
  if (options.output == nullptr && !options.info) {
    report::missing_argument(diagnostics);
    return {Request::refused, {}, true};
  }
  // --no-warnings anywhere on the command line keeps this one off too.
  diagnostics.warnings_shown = options.warnings;
  if (!ignored.empty()) report::warn_ignored_arguments(diagnostics, ignored);
  line.request = options.info ? Request::info : Request::export_invoice;
  return line;
}

}  // namespace cli
