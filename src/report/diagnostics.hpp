// What one run has told so far, and how it tells more: the run makes one Diagnostics
// and hands it to whatever reports, so that every message leaves the program through
// report/messages.hpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace report {

// What a run wrote on standard error, for its log: the lines in UTF-8 as they went out,
// up to kMaxTranscriptSize bytes; past that, how many more lines there were, and the
// last of them, which says why a run failed.
constexpr std::size_t kMaxTranscriptSize = std::size_t{64} * 1024;
struct Transcript {
  std::string lines;
  std::size_t lines_left_out = 0;
  std::string last_left_out;
};

// What one run has told so far, and how it tells more: the run makes one and hands it
// to whatever reports, so that every message leaves the program from here.
struct Diagnostics {
  // Standard output carries the invoice: what would go there goes to standard error.
  bool standard_output_to_error = false;
  // Warnings reach standard error; --no-warnings turns them off (--strict counts them
  // all the same).
  bool warnings_shown = true;
  std::size_t warnings = 0;  // given in this run, shown or not
  Transcript transcript;     // what went to standard error
};

// Adds a line that went to standard error to the transcript.
void keep_for_log(Transcript& transcript, std::string_view line);

}  // namespace report
