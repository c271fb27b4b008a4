// The invoice file under the output path: written whole to a new file beside the
// output and renamed over it once complete, so that the path holds the earlier file
// or the whole invoice and never anything between; written in place only where no
// rename can work (a device, FIFO or terminal, a folder that takes no new file, a file
// that cannot be renamed over).
#pragma once

#include <span>
#include <string>

#include "platform/files.hpp"

namespace invoice_export {

struct OutputFile {
  platform::Folder folder;            // the folder that holds the output's name, links followed
  std::string name;                   // the output's name in that folder
  platform::Entry target;             // what stood under the name, or at the path, when looked at
  platform::File file;                // what the invoice is written to
  platform::FileIdentity written;     // and which file that is
  std::string temporary_name;         // the new file's name in folder; empty when written in place
  bool empty_before_writing = false;  // a file written in place is emptied at the first write
  bool keep_existing = false;         // set before find_output: anything under the name is refused

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&&) = delete;
  OutputFile& operator=(OutputFile&&) = delete;
  ~OutputFile();  // discards an output not put in place
};

// Finds where the invoice for path goes and decides how it is written; creates and
// changes nothing (what is written in place is opened here, not yet emptied). A path
// that is a folder, or whose folder is missing, fails, and so does an existing file
// the user may not write, or anything at all under the name when keep_existing.
platform::Error find_output(const char* path, OutputFile& output);

// Creates the new file, unless the output is written in place.
platform::Error create_output(OutputFile& output);

// Writes all of bytes, or fails.
platform::Error write_output(OutputFile& output, std::span<const char> bytes);

// Writes the invoice's last bytes and puts it in place of the output path (only if
// the name is still free, when keep_existing). On failure the new file is removed and
// the output path is as it was. From here on a signal no
// longer ends the run: the exit status says what the output path holds.
platform::Error commit_output(OutputFile& output, std::span<const char> last_bytes);

// Drops the invoice: the new file is removed, the output path is as it was.
void discard_output(OutputFile& output);

// Whether file is what stood under the output's name, or the file the invoice is
// written to.
bool is_output(const OutputFile& output, const platform::FileIdentity& file);

}  // namespace invoice_export
