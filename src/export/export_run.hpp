// One run of the program: from the command line to the exit status.
#pragma once

namespace invoice_export {

// The whole invoice reached the file (or --help or --version answered).
constexpr int kExitSuccess = 0;
// Anything else; the last line on standard error says what.
constexpr int kExitFailure = 1;

// Reads the command line (options.hpp: options, then the invoice file's path, after
// which nothing is read) and writes the invoice file from the tables dfaktura.dbf,
// dpozycja.dbf and dtowar.dbf in the tables' folder (--tables, or the working folder);
// --help and --version print the usage or the version instead. Returns the exit status.
// A run that came to putting its invoice in place leaves the signals that would end
// the process held back, so that the status it returns is the process's; a caller
// that goes on after it (a test) restores its own signal mask.
int export_run(int argc, const char* const* argv);

}  // namespace invoice_export
