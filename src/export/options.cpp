// The command line as people type it: options first, then the invoice file's path.
#include "export/options.hpp"

#include <string>
#include <string_view>

#include "export/console.hpp"
#include "platform/process.hpp"

namespace invoice_export {
namespace {

enum class Option : std::uint8_t {
  help,
  version,
  tables,
  from_code,
  to_code,
  warnings,
  strict,
  no_clobber
};

struct KnownOption {
  std::string_view name;
  Option option;
  bool takes_value;
};

constexpr KnownOption kKnownOptions[] = {
    {"--help", Option::help, false},      {"--version", Option::version, false},
    {"--tables", Option::tables, true},   {"--from-code", Option::from_code, true},
    {"--to-code", Option::to_code, true}, {"--warnings", Option::warnings, false},
    {"--strict", Option::strict, false},  {"--no-clobber", Option::no_clobber, false},
};

const KnownOption* known_option(std::string_view name) {
  for (const KnownOption& known : kKnownOptions) {
    if (known.name == name) return &known;
  }
  return nullptr;
}

// How to name a file whose name looks like an option: "./-h", or on Windows "\h" for
// "/h", a file in the root folder.
std::string path_for_file_named(std::string_view argument) {
  std::string path = argument.starts_with('/') ? "\\" : "./";
  path += argument.starts_with('/') ? argument.substr(1) : argument;
  return path;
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
      options.warnings = true;
      return true;
    case Option::warnings:
      options.warnings = true;
      return true;
    case Option::no_clobber:
      options.no_clobber = true;
      return true;
  }
  return false;
}

}  // namespace

CommandLine read_command_line(int argc, const char* const* argv) {
  CommandLine line;
  Options& options = line.options;
  for (int index = 1; index < argc && options.output == nullptr; ++index) {
    const std::string_view argument = argv[index];
    if (argument == "--") {
      if (index + 1 < argc) options.output = argv[index + 1];
      break;
    }
    if (!looks_like_option(argument)) {
      options.output = argv[index];
      break;
    }
    if (argument == "/?") return {Request::help, {}};
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const KnownOption* known = known_option(name);
    if (known == nullptr) {
      report_unknown_option(argument, path_for_file_named(argument));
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
  line.request = Request::export_invoice;
  return line;
}

}  // namespace invoice_export
