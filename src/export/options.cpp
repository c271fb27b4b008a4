// The command line as people type it: options first, then the invoice file's path.
#include "export/options.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/console.hpp"
#include "platform/process.hpp"
#include "table/field_access.hpp"

namespace invoice_export {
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
  no_sync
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
    {"-h", Option::help, false},
};

const KnownOption* known_option(std::string_view name) {
  for (const KnownOption& known : kKnownOptions) {
    if (known.name == name) return &known;
  }
  return nullptr;
}

bool same_letter(char a, char b) { return table::same_name_ignoring_case({&a, 1}, {&b, 1}); }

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
         table::same_name_ignoring_case(name.substr(0, prefix.size()), prefix);
}

// The option a mistyped one probably meant, with the value as typed ("--to-code=cp1250"
// for "--tocode=cp1250"): the one option within two typing slips of it, or the one
// option it begins ("--from" for "--from-code"). Empty when no option or several fit.
std::string option_meant(std::string_view argument) {
  const std::size_t equals = argument.find('=');
  const std::string_view name = argument.substr(0, equals);
  const std::string_view value = equals == std::string_view::npos ? "" : argument.substr(equals);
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
  if (closest.empty() && name.size() > 2) {
    for (const KnownOption& known : kKnownOptions) {
      if (known.name.starts_with("--") && begins(known.name, name)) closest.push_back(&known);
    }
  }
  if (closest.size() != 1) return {};
  return std::string(closest.front()->name) + std::string(value);
}

// How to name a file whose name looks like an option: "./-h", or on Windows "\h" for
// "/h", a file in the root folder.
std::string path_for_file_named(std::string_view argument) {
  std::string path = argument.starts_with('/') ? "\\" : "./";
  path += argument.starts_with('/') ? argument.substr(1) : argument;
  return path;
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
bool apply(Options& options, const KnownOption& known, std::string_view value, const char* text) {
  switch (known.option) {
    case Option::help:
    case Option::version:
      return true;
    case Option::tables:
      options.tables = text;
      return true;
    case Option::from_code:
      options.from_code = code_page_named(value);
      if (options.from_code && is_table_code_page(*options.from_code)) return true;
      report_bad_option_value(known.name, value, code_page_list(CodePages::of_tables, ", "));
      return false;
    case Option::to_code:
      options.to_code = code_page_named(value);
      if (options.to_code) return true;
      report_bad_option_value(known.name, value, code_page_list(CodePages::all, ", "));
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
  }
  return false;
}

}  // namespace

CommandLine read_command_line(int argc, const char* const* argv) {
  CommandLine line;
  Options& options = line.options;
  int index = 1;
  for (; index < argc && options.output == nullptr; ++index) {
    const std::string_view argument = argv[index];
    if (argument == "--") {
      if (index + 1 < argc) options.output = argv[++index];
      continue;
    }
    if (!looks_like_option(argument) && !is_slash_help(argument)) {
      options.output = argv[index];
      continue;
    }
    if (argument == "/?" || is_slash_help(argument)) return {Request::help, {}};
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const KnownOption* known = known_option(name);
    if (known == nullptr) {
      report_unknown_option(argument, option_meant(argument), path_for_file_named(argument));
      return {};
    }
    if (known->option == Option::help) return {Request::help, {}};
    if (known->option == Option::version) return {Request::version, {}};
    const char* text = equals == std::string_view::npos ? nullptr : argv[index] + equals + 1;
    if (known->takes_value && text == nullptr) {
      if (index + 1 == argc) {
        report_missing_option_value(known->name);
        return {};
      }
      text = argv[++index];
    } else if (!known->takes_value && text != nullptr) {
      report_option_takes_no_value(known->name);
      return {};
    }
    if (!apply(options, *known, text == nullptr ? "" : text, text)) return {};
  }
  if (options.output == nullptr) {
    report_missing_argument();
    return {};
  }
  if (index < argc && options.warnings) {
    warn_ignored_arguments({argv + index, static_cast<std::size_t>(argc - index)});
  }
  line.request = Request::export_invoice;
  return line;
}

}  // namespace invoice_export
