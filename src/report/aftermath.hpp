// What a failed step of putting the invoice in place left at the output path and beside
// it: what output/ finds out, and the message tells.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace report {

struct Aftermath {
  // What stands at the output path.
  enum class AtPath : std::uint8_t {
    as_it_was,       // untouched: the earlier file, or nothing
    partly_written,  // a file written in place holds part of the new bytes
    not_synced,      // the new bytes are all there, but may not outlive a power cut
  };
  AtPath at_path = AtPath::as_it_was;
  std::string left_behind;         // a temporary file that could not be taken away
  std::chrono::seconds waited{0};  // how long another program's lock on the file was waited for
  bool scratch_file = false;       // the step that failed wrote the scratch file in
                                   // platform::scratch_folder(), not the output
};

}  // namespace report
