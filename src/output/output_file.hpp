// The file under an output path, written whole or not at all, and kept through a power
// cut once the run says so. What goes into it is the caller's; this room decides where
// it goes and how it takes the path's place.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.hpp"
#include "report/aftermath.hpp"

namespace output {

// What the caller asks of the output.
struct Settings {
  bool keep_existing = false;  // anything under the output's name is refused
  bool sync = true;            // the output is on the disk before commit_output succeeds
};

using report::Aftermath;

// Where an OutputFile is in its life. Each call below needs one state and moves to the
// next; a call in another state is a fault of the program, which then stops at once.
enum class State : std::uint8_t {
  undecided,  // nothing looked at yet; no handle held
  found,      // find_output decided how the bytes go: the output's folder is held, and
              // the existing file (to copy what it has) or, in place, what the bytes
              // go into
  created,    // create_output made the new file, or in place nothing was to make;
              // write_output may write
  committed,  // the bytes are at the output path; only the folder is still held
  discarded,  // nothing of this run is left; no handle held
};

// How the bytes reach the output path.
enum class Delivery : std::uint8_t {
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

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&&) = delete;
  OutputFile& operator=(OutputFile&&) = delete;
  ~OutputFile();  // discards an output not committed

 private:
  // Reached only by the functions of output_file.cpp.
  struct Held {
    State state = State::undecided;
    Settings settings;
    Delivery delivery = Delivery::undecided;
    NewFile new_file = NewFile::unnamed;  // for Delivery::new_file
    InPlace in_place = InPlace::file;     // for Delivery::in_place
    bool names_stay = false;              // the output's folder keeps every name given in it
    bool systems_link = false;            // the output's name is a link the system follows itself

    const char* path = nullptr;      // as the caller gave it
    platform::Folder folder;         // holds the output's name, links followed; none for a
                                     // device the system names itself
    std::string name;                // the output's name in folder
    platform::Entry target;          // what stands at the path; kind none when nothing
    platform::File existing;         // the file that stands there, held to copy what it has
    platform::File destination;      // in place: what the bytes go into at the end
    platform::File lock;             // in place: the open file whose lock the run holds
    platform::File file;             // what the bytes go into now: the new file, or in place
                                     // the scratch file the bytes wait in (none until needed)
    platform::FileIdentity created;  // the new file
    platform::FileIdentity backing;  // in place: the file a disk device is made of
    std::string temporary_name;      // the new file's name while it has a temporary one
    Aftermath aftermath;
  };
  Held held_;
  friend struct Sequence;
};

// Whether path sends the bytes to standard output: "-", or a path that leads to the
// process's own standard output (/dev/stdout, /proc/self/fd/1...).
bool is_standard_output(const char* path);

// undecided → found. Finds where the bytes for path go and decides how they are
// written; creates and changes nothing. A path that is a folder, or whose folder is
// missing, fails, and so does an existing file the user may not write, a link the
// system would not follow for this user anywhere on the path, or anything at all under
// the name when keep_existing.
platform::Error find_output(const char* path, const Settings& settings, OutputFile& file);

// found → created. Creates the new file, when the output is to be replaced by one.
platform::Error create_output(OutputFile& file);

// created. Writes all of bytes, or fails; nothing reaches the output path before
// commit_output.
platform::Error write_output(OutputFile& file, std::span<const char> bytes);

// created. Drops every byte written so far, so that the bytes can be written again
// from their start.
platform::Error start_again(OutputFile& file);

// created → committed. Writes the last bytes and puts them all at the output path: the
// new file, synced, takes its name (only if the name is still free, when keep_existing)
// and its folder is synced; or what stands there is written in place (a regular file
// locked, then synced). From the last write on, signals wait for the end of the
// process, so that the exit status says what the output path holds. On failure,
// what_failure_left says what the output path holds; signals come again unless the
// new bytes are in place.
platform::Error commit_output(OutputFile& file, std::span<const char> last_bytes);

// Any state → discarded, unless committed. Drops the bytes: the new file is removed,
// the output path is as it was.
void discard_output(OutputFile& file);

// Whether identity is what stands at the output path, the file the bytes go into, or
// the file a disk device at the path is made of.
bool is_output(const OutputFile& file, const platform::FileIdentity& identity);

// The output's last name as the walk found it, whatever folder it is in; empty for a
// device the system names itself or one of the process's own descriptors.
std::string_view output_name(const OutputFile& file);

// The output's name, when the folder it is in is folder; empty otherwise (or for a
// device the system names itself).
std::string_view name_in_folder(const OutputFile& file, const platform::FileIdentity& folder);

// After a failed write_output or commit_output: what the output path holds and what
// was left beside it.
const Aftermath& what_failure_left(const OutputFile& file);

}  // namespace output
