// The file under an output path, written whole or not at all, and kept through a power
// cut once the run says so. What goes into it is the caller's; OutputFile decides where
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
  bool sync = true;            // the output is on the disk before commit succeeds
};

using report::Aftermath;

// Where an OutputFile is in its life.
enum class State : std::uint8_t {
  undecided,  // nothing looked at yet; no handle held
  found,      // find decided how the bytes go: the output's folder is held, and
              // the existing file (to copy what it has) or, in place, what the bytes
              // go into
  created,    // create made the new file, or in place nothing was to make;
              // write may write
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
  unnamed,    // in the folder without a name until the end
  temporary,  // under a temporary name of its own, taken away on any failure
};

// What is written in place.
enum class InPlace : std::uint8_t {
  file,        // a regular file no rename can replace: locked, emptied, written
  device,      // a device, FIFO, terminal or socket, opened as any program opens it
  descriptor,  // one of the process's own descriptors ("-", /dev/stdout): written where
               // it stands, appending where it appends
};

// The file under an output path, through the sequence output_file.cpp describes. Each
// call needs one state and moves to the next; a call in another state is a fault of
// the program, which then stops at once.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&&) = delete;
  OutputFile& operator=(OutputFile&&) = delete;
  ~OutputFile();  // discards an output not committed

  // Only while undecided: whether path sends the bytes to standard output: "-", or a
  // path that leads to the process's own standard output (/dev/stdout,
  // /proc/self/fd/1...). What it saw at path is find's first look, should find be
  // given the same path.
  bool is_standard_output(const char* path);

  // undecided → found. Finds where the bytes for path go and decides how they are
  // written; creates and changes nothing. A path that is a folder, or whose folder is
  // missing, fails, and so does an existing file the user may not write, a link the
  // system would not follow for this user anywhere on the path, or anything at all
  // under the name when keep_existing.
  platform::Error find(const char* path, const Settings& settings);

  // found → created. Creates the new file, when the output is to be replaced by one.
  platform::Error create();

  // created. Writes all of bytes, or fails; nothing reaches the output path before
  // commit.
  platform::Error write(std::span<const char> bytes);

  // created. Drops every byte written so far, so that the bytes can be written again
  // from their start.
  platform::Error start_again();

  // created → committed. Writes the last bytes and puts them all at the output path:
  // the new file, synced, takes its name (only if the name is still free, when
  // keep_existing) and its folder is synced; or what stands there is written in place
  // (a regular file locked, then synced). From the last write on, signals wait for the
  // end of the process, so that the exit status says what the output path holds. On
  // failure, what_failure_left says what the output path holds; signals come again
  // unless the new bytes are in place.
  platform::Error commit(std::span<const char> last_bytes);

  // Any state → discarded, unless committed. Drops the bytes: the new file is removed,
  // the output path is as it was.
  void discard();

  // Whether identity is what stands at the output path, the file the bytes go into, or
  // the file a disk device at the path is made of.
  bool is_output(const platform::FileIdentity& identity) const;

  // The output's last name as the walk found it, whatever folder it is in; empty for a
  // device the system names itself or one of the process's own descriptors.
  std::string_view name() const;

  // The output's name, when the folder it is in is folder; empty otherwise (or for a
  // device the system names itself).
  std::string_view name_in_folder(const platform::FileIdentity& folder) const;

  // After a failed write or commit: what the output path holds and what was left
  // beside it.
  const Aftermath& what_failure_left() const;

 private:
  // The steps of the sequence, in the order output_file.cpp describes them.
  void require(State state, std::string_view call) const;
  void close_handles();
  void start_over();
  platform::Error walk_to(const char* path, int& links_followed);
  platform::Error open_target_in_place(InPlace kind);
  platform::Error hold_existing(int links_followed);
  platform::Error settle_existing_file(int links_followed);
  platform::Error settle_device(int links_followed);
  platform::Error find_own_descriptor(int number);
  platform::Error look_once(const char* path);
  platform::Error create_temporary_file(bool private_file);
  platform::Error temporary_name_is_ours() const;
  void remove_temporary_name();
  platform::Error name_unnamed_file();
  platform::Error put_new_file_in_place();
  platform::Error write_into_destination(std::span<const char> bytes);
  platform::Error copy_scratch_file();
  platform::Error lock_destination();
  platform::Error name_still_leads_to_destination() const;
  platform::Error write_in_place(std::span<const char> last_bytes);
  platform::Error finish_new_file(std::span<const char> last_bytes);

  State state_ = State::undecided;
  Settings settings_;
  Delivery delivery_ = Delivery::undecided;
  NewFile new_file_ = NewFile::unnamed;  // for Delivery::new_file
  InPlace in_place_ = InPlace::file;     // for Delivery::in_place
  bool names_stay_ = false;              // the output's folder keeps every name given in it
  bool systems_link_ = false;            // the output's name is a link the system follows itself

  const char* path_ = nullptr;  // as the caller gave it
  platform::Folder folder_;     // holds the output's name, links followed; none for a
                                // device the system names itself
  std::string name_;            // the output's name in folder
  platform::Entry target_;      // what stands at the path; kind none when nothing
  // What is_standard_output saw at a path, for find's first look at it.
  const char* looked_at_ = nullptr;
  platform::Entry seen_at_path_;
  platform::File existing_;         // the file that stands there, held to copy what it has
  platform::File destination_;      // in place: what the bytes go into at the end
  platform::File lock_;             // in place: the open file whose lock the run holds
  platform::File file_;             // what the bytes go into now: the new file, or in place
                                    // the scratch file the bytes wait in (none until needed)
  platform::FileIdentity created_;  // the new file
  platform::FileIdentity backing_;  // in place: the file a disk device is made of
  std::string temporary_name_;      // the new file's name while it has a temporary one
  Aftermath aftermath_;
};

}  // namespace output
