// The file under an output path, written whole or not at all. What goes into it is
// the caller's; this room decides where it goes and how it takes the path's place.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/files.hpp"

namespace output {

// How the bytes reach the output path.
enum class Way : std::uint8_t {
  undecided,
  new_file,  // into a new file beside the output's name, put in its place at the end
  in_place,  // collected first, then written into what stands at the path at the end
};

// Where a new file lives until it takes the output's name.
enum class NewFile : std::uint8_t {
  unnamed,    // nowhere: it has no name until the end
  temporary,  // under a temporary name of its own, taken away on any failure
};

// What is written in place.
enum class InPlace : std::uint8_t {
  file,        // a regular file no rename can replace: locked, emptied, written
  device,      // a device, FIFO, terminal or socket, opened as any program opens it
  descriptor,  // one of the process's own descriptors ("-", /dev/stdout): written where
               // it stands, appending where it appends
};

struct OutputFile {
  bool keep_existing = false;  // set before find_output: anything under the name is refused

  Way way = Way::undecided;
  NewFile new_file = NewFile::unnamed;  // for Way::new_file
  InPlace in_place = InPlace::file;     // for Way::in_place

  const char* path = nullptr;      // as the caller gave it
  platform::Folder folder;         // holds the output's name, links followed; none for a
                                   // device or descriptor
  std::string name;                // the output's name in folder
  platform::Entry target;          // what stands at the path; kind none when nothing
  platform::File existing;         // the file that stands there, held to copy what it has
  platform::File destination;      // in place: what the bytes go into at the end
  platform::File file;             // what the bytes go into now: the new file, or in place
                                   // the scratch file the bytes wait in (none until needed)
  platform::FileIdentity created;  // the new file
  std::string temporary_name;      // the new file's name while it has a temporary one

  // After a failed commit_output: the output was written in place only in part, or a
  // temporary file (temporary_name) could not be taken away.
  bool left_partial = false;
  std::string left_behind;

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&&) = delete;
  OutputFile& operator=(OutputFile&&) = delete;
  ~OutputFile();  // discards an output not put in place
};

// Whether path sends the bytes to standard output: "-", or the system's own name of
// it (/dev/stdout).
bool is_standard_output(const char* path);

// Finds where the bytes for path go and decides how they are written; creates and
// changes nothing. A path that is a folder, or whose folder is missing, fails, and so
// does an existing file the user may not write, a link the system would not follow
// for this user, or anything at all under the name when keep_existing.
platform::Error find_output(const char* path, OutputFile& output);

// Creates the new file, when the output is to be replaced by one.
platform::Error create_output(OutputFile& output);

// Writes all of bytes, or fails; nothing reaches the output path before commit_output.
platform::Error write_output(OutputFile& output, std::span<const char> bytes);

// Writes the last bytes and puts them all at the output path: the new file takes its
// name (only if the name is still free, when keep_existing), or what stands there is
// written in place. From the last write on, signals wait for the end of the process,
// so that the exit status says what the output path holds. On failure the new file is
// gone, the output path is as it was (only a failure while writing in place can leave
// part, said by left_partial), and signals come again.
platform::Error commit_output(OutputFile& output, std::span<const char> last_bytes);

// Drops the bytes: the new file is removed, the output path is as it was.
void discard_output(OutputFile& output);

// Whether file is what stands at the output path, or the file the bytes go into.
bool is_output(const OutputFile& output, const platform::FileIdentity& file);

}  // namespace output
