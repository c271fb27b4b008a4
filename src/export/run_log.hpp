// The run's log (--log): one record a run, added to the end of a file that a person
// reads the next morning, or that a scheduled task leaves as its only trace.
#pragma once

#include <string>
#include <string_view>

#include "cli/options.hpp"
#include "report/messages.hpp"

namespace invoice_export {

// How the record of a run starts: OK, BLAD (the word to search for) or INFO for a look
// at the tables (--info), which exports nothing.
std::string_view log_word(int status, bool info);

// The record: "<word> <date> <time> kod <status> "<tables>" "<invoice>" <options>", the
// tables' folder and the invoice file by their full names and the options as the run
// took them; then every line the run wrote on standard error (why it failed, its
// warnings). Lines end as the system's own text does.
std::string log_record(std::string_view word, int status, const cli::Options& options,
                       const report::Transcript& transcript);

// Whether the log would spoil a file the run reads or writes: the invoice file, or a
// table (a file with a table's name, in any letter case, in any folder, or one of the
// tables themselves); says so, and true.
bool log_spoils_a_file(report::Diagnostics& diagnostics, const cli::Options& options);

// Adds the record to the end of the log in one write, under a lock that runs adding
// to the same log take in turn, so that their records never interleave. A log that
// cannot be written is said on standard error; the run's status stays what the
// invoice file says.
void add_to_log(report::Diagnostics& diagnostics, const cli::Options& options,
                std::string_view record);

}  // namespace invoice_export
