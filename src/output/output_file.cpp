// The file under an output path, written whole or not at all.
//
// The sequence, and what a failure at each step leaves:
//
// 1. find_output looks at the path twice: once as the system resolves it (which
//    applies the system's protections of links), and once name by name, each link
//    followed by hand under the same protections, each folder held open. The two looks
//    must find the same file (or, where no link was followed by hand, both a regular
//    file), or the path is looked at again for about a second: a name that another
//    program makes come and go is never written through. "-" and the
//    process's own descriptors (/dev/stdout) are written as they are, never replaced.
//    An existing file is held open: what it has is copied from the file held, never from
//    a second look by name. Nothing is created or changed yet.
// 2. create_output makes the new file beside the output's name: without any name where
//    the system can (O_TMPFILE), so that no ending of the run, kill -9 included, leaves
//    anything behind; otherwise under a temporary name that every signal that ends the
//    run takes away. A folder that takes no new file turns the output to be written in
//    place.
// 3. write_output writes into the new file; for an output written in place, into a
//    scratch file that nobody else sees, since what stands at the path may be emptied
//    only once all of the bytes are known and every check has passed.
// 4. commit_output writes the last bytes and, from then on, holds every signal. A new
//    file gets a temporary name and is renamed over the output's name, or with
//    keep_existing gets the output's name itself only if it is free. What is written in
//    place is locked, emptied and written; only a failed write there leaves part of it.
//    On failure the signals come again, after the new file has been removed.
// 5. Whatever was not committed is discarded when the OutputFile goes: the new file is
//    closed (and so gone) or its temporary name removed, if that name is still its own.
#include "output/output_file.hpp"

#include <chrono>
#include <cstdint>
#include <random>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/process.hpp"

namespace output {
namespace {

using platform::EntryKind;
using platform::Error;
using platform::Problem;

// Links followed from the output path before giving up, as the kernel's own limit.
constexpr int kMaxLinks = 40;
// How long the path is looked at while it changes under the run, and the pause
// between looks: an importer taking its file away is done in far less.
constexpr auto kLookingTime = std::chrono::seconds(1);
constexpr auto kLookPause = std::chrono::milliseconds(1);
constexpr int kNameAttempts = 100;
// The piece of the scratch file copied at a time into what is written in place.
constexpr std::size_t kCopySize = std::size_t{64} * 1024;

const Error kIsFolder{Problem::is_folder, 0};
const Error kExists{Problem::already_exists, 0};
// Also what a look returns to be looked at again.
const Error kKeepsChanging{Problem::keeps_changing, 0};
const Error kTooManyLinks{Problem::too_many_links, 0};

// A name no other run picks at the same moment; a clash is an error, never a sharing.
std::string temporary_name() {
  std::random_device random;
  const std::uint64_t bits = std::uint64_t{random()} << 32 | random();
  std::string name = ".invoice-export-";
  for (int shift = 60; shift >= 0; shift -= 4) {
    name.push_back("0123456789abcdef"[(bits >> shift) & 0xF]);
  }
  return name + ".tmp";
}

// Errors that mean the entry looked at a moment ago is gone or became a link: the
// path changed under the run.
Error changed_if_gone(const Error& error) {
  const bool gone = error.problem == Problem::no_such_file ||
                    error.problem == Problem::too_many_links;  // O_NOFOLLOW met a link
  return gone ? kKeepsChanging : error;
}

void start_over(OutputFile& output) {
  discard_output(output);
  output.way = Way::undecided;
  output.folder = {};
  output.name.clear();
  output.target = {};
  output.existing.reset();
  output.destination.reset();
}

// Follows path to the folder that holds the output's name, link after link, holding
// each folder open: from then on, renaming folders or swapping links cannot move where
// the bytes go. With keep_existing no link is followed: the name must be free itself.
// links_followed says how many links the walk followed by hand.
Error walk_to(const char* path, OutputFile& output, int& links_followed) {
  std::string folder_part;
  std::string name;
  if (const Error error = platform::split_path(path, folder_part, name)) return error;
  if (const Error error = platform::open_folder(nullptr, folder_part, output.folder)) return error;
  for (int links = 0;; ++links) {
    if (name == "." || name == "..") return kIsFolder;
    if (const Error error = platform::look_at(output.folder, name, output.target)) return error;
    if (output.target.kind != EntryKind::link) break;
    if (output.keep_existing) return kExists;
    if (links == kMaxLinks) return kTooManyLinks;
    std::string leads_to;
    if (const Error error = platform::follow_link(output.folder, name, leads_to)) return error;
    if (const Error error = platform::split_path(leads_to, folder_part, name)) return error;
    platform::Folder next;
    if (const Error error = platform::open_folder(&output.folder, folder_part, next)) return error;
    output.folder = std::move(next);
    links_followed = links + 1;
  }
  output.name = std::move(name);
  return {};
}

// Whether one look found what another found. It must be the same file wherever the
// walk followed a link by hand. Where it followed none and both found a regular file,
// one put in place of another between the looks (another run finishing) is no
// disagreement: the name is replaced by a rename, and the file held open is the one
// whose permissions the new file takes and that the tables are checked against.
bool looks_agree(const platform::Entry& before, const platform::Entry& now, int links_followed) {
  if (now == before) return true;
  return links_followed == 0 && now.kind == EntryKind::file && before.kind == EntryKind::file;
}

// The existing file under the output's name, written in place: opened now, written
// only at the end. It must be the file looked at.
Error open_target_in_place(OutputFile& output) {
  const Error error = platform::open_in_place(output.folder, output.name, output.destination);
  if (error) return changed_if_gone(error);
  if (platform::entry_of(output.destination) != output.target) return kKeepsChanging;
  output.way = Way::in_place;
  output.in_place = InPlace::file;
  return {};
}

// An existing regular file under the output's name, held open (from now on the file
// the run deals with): refused if the user may not write it, written in place if no
// rename can replace it, replaced otherwise.
Error settle_existing_file(OutputFile& output, int links_followed) {
  if (const Error error = platform::open_to_look(output.folder, output.name, output.existing)) {
    return changed_if_gone(error);
  }
  const platform::Entry held = platform::entry_of(output.existing);
  if (!looks_agree(output.target, held, links_followed)) return kKeepsChanging;
  output.target = held;
  if (const Error error = platform::may_write(output.folder, output.existing)) return error;
  if (!platform::renames_over(output.folder, output.existing)) return open_target_in_place(output);
  output.way = Way::new_file;
  return {};
}

// One look at the path, as step 1 says; kKeepsChanging to look again.
Error look_once(const char* path, OutputFile& output) {
  start_over(output);
  platform::Entry seen;
  if (const Error error = platform::look_at_path(path, seen)) return error;
  if (seen.kind == EntryKind::folder) return kIsFolder;
  if (output.keep_existing && seen.kind != EntryKind::none) return kExists;
  if (seen.kind == EntryKind::other) {
    // A device, FIFO or terminal, opened where the system finds it; a FIFO without a
    // reader yet is opened, waiting for one, only when there is something to write.
    if (const Error error = platform::open_in_place(path, false, output.destination)) {
      return error;
    }
    output.target = output.destination ? platform::entry_of(output.destination) : seen;
    if (output.target != seen) return kKeepsChanging;
    output.way = Way::in_place;
    output.in_place = InPlace::device;
    return {};
  }
  int links_followed = 0;
  if (const Error error = walk_to(path, output, links_followed)) return error;
  if (output.target.kind == EntryKind::folder) return kIsFolder;
  if (!looks_agree(seen, output.target, links_followed)) return kKeepsChanging;
  if (output.target.kind == EntryKind::file) return settle_existing_file(output, links_followed);
  output.way = Way::new_file;
  return {};
}

// The output is one of the process's own descriptors: written through it as it is.
Error find_own_descriptor(int number, OutputFile& output) {
  if (output.keep_existing) return kExists;
  if (const Error error = platform::open_own_descriptor(number, output.destination)) return error;
  output.target = platform::entry_of(output.destination);
  output.way = Way::in_place;
  output.in_place = InPlace::descriptor;
  return {};
}

// The number of the process's descriptor that path names, or -1.
int own_descriptor(const char* path) {
  int number = -1;
  if (std::string_view(path) == "-") return 1;
  return platform::names_own_descriptor(path, number) ? number : -1;
}

// Creates the new file under a temporary name, taken away by any signal that ends the
// run until it is renamed.
Error create_temporary_file(OutputFile& output, bool private_file) {
  Error created;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    output.temporary_name = temporary_name();
    // No signal may fall between creating the file and noting it for removal.
    platform::hold_signals();
    created =
        platform::create_new_file(output.folder, output.temporary_name, private_file, output.file);
    if (!created) {
      platform::remove_at_signal(output.folder, output.temporary_name,
                                 platform::identity_of(output.file));
    }
    platform::release_signals();
    if (created.problem != Problem::already_exists) break;
  }
  if (created) output.temporary_name.clear();
  output.new_file = NewFile::temporary;
  return created;
}

// Whether the temporary name still names the new file, and not what another program
// may have put there meanwhile.
bool temporary_name_is_ours(const OutputFile& output) {
  platform::Entry entry;
  return !platform::look_at(output.folder, output.temporary_name, entry) &&
         entry.kind == EntryKind::file && entry.identity == output.created;
}

// Gives the unnamed new file a temporary name, beside the output's name.
Error name_unnamed_file(OutputFile& output) {
  Error named;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    output.temporary_name = temporary_name();
    named = platform::name_new_file(output.folder, output.file, output.temporary_name);
    if (named.problem != Problem::already_exists) break;
  }
  if (named) output.temporary_name.clear();
  return named;
}

// Puts the complete new file in the output's place (step 4).
Error put_new_file_in_place(OutputFile& output) {
  if (output.new_file == NewFile::unnamed && output.keep_existing) {
    // The link itself takes the name only if it is free.
    if (const Error error = platform::name_new_file(output.folder, output.file, output.name)) {
      return error;
    }
    if (const Error error = platform::keep_new_file(output.file)) {
      (void)platform::remove_name(output.folder, output.name);
      return error;
    }
    return {};
  }
  if (output.new_file == NewFile::unnamed) {
    if (const Error error = name_unnamed_file(output)) return error;
  }
  if (const Error error = platform::keep_new_file(output.file)) return error;
  if (!temporary_name_is_ours(output)) return kKeepsChanging;
  const Error renamed =
      output.keep_existing
          ? platform::rename_to_free_name(output.folder, output.temporary_name, output.name)
          : platform::rename_over(output.folder, output.temporary_name, output.name);
  if (renamed) return renamed;
  platform::forget_at_signal();
  output.temporary_name.clear();
  return {};
}

// Writes bytes into what is written in place; a regular file holds part of them
// until the last are written.
Error write_into_destination(OutputFile& output, std::span<const char> bytes) {
  output.left_partial = output.target.kind == EntryKind::file;
  return platform::write_bytes(output.destination, bytes);
}

// Copies what waits in the scratch file into what is written in place.
Error copy_scratch_file(OutputFile& output) {
  if (const Error error = platform::rewind_file(output.file)) return error;
  std::vector<char> piece(kCopySize);
  for (;;) {
    const platform::ReadResult read = platform::read_bytes(output.file, piece);
    if (read.error) return read.error;
    if (read.count == 0) return {};
    if (const Error error = write_into_destination(output, {piece.data(), read.count})) {
      return error;
    }
    if (read.count < piece.size()) return {};
  }
}

// Writes all the bytes into what stands at the path (step 4). A regular file is locked
// first, so that runs writing it take their turns, and signals wait from then on; a
// FIFO, pipe or terminal may block any write, so there they wait only after it.
Error write_in_place(OutputFile& output, std::span<const char> last_bytes) {
  if (!output.destination) {
    // A FIFO that had no reader: now there is something to give it.
    if (const Error error = platform::open_in_place(output.path, true, output.destination)) {
      return error;
    }
    if (platform::entry_of(output.destination) != output.target) return kKeepsChanging;
  }
  const bool regular = output.target.kind == EntryKind::file;
  if (regular) {
    if (const Error error = platform::lock_file(output.destination)) return error;
    platform::hold_signals();
  }
  if (output.in_place == InPlace::file) {
    if (const Error error = platform::empty_file(output.destination)) return error;
    output.left_partial = true;
  }
  if (output.file) {
    if (const Error error = copy_scratch_file(output)) return error;
  }
  if (const Error error = write_into_destination(output, last_bytes)) return error;
  if (const Error error = platform::close_file(output.destination)) return error;
  output.left_partial = false;
  platform::hold_signals();
  return {};
}

}  // namespace

OutputFile::~OutputFile() { discard_output(*this); }

bool is_standard_output(const char* path) { return own_descriptor(path) == 1; }

Error find_output(const char* path, OutputFile& output) {
  output.path = path;
  if (const int number = own_descriptor(path); number >= 0) {
    return find_own_descriptor(number, output);
  }
  const auto deadline = std::chrono::steady_clock::now() + kLookingTime;
  for (;;) {
    const Error error = look_once(path, output);
    if (error != kKeepsChanging) return error;
    if (std::chrono::steady_clock::now() > deadline) {
      start_over(output);
      return kKeepsChanging;
    }
    std::this_thread::sleep_for(kLookPause);
  }
}

Error create_output(OutputFile& output) {
  if (output.way != Way::new_file) return {};
  const bool replacing = output.target.kind == EntryKind::file;
  // A file that replaces another is private until it has that file's permissions.
  Error created = platform::create_unnamed_file(output.folder, replacing, output.file);
  output.new_file = NewFile::unnamed;
  if (created.problem == Problem::unsupported) created = create_temporary_file(output, replacing);
  if (!created) {
    if (replacing) platform::copy_what_it_had(output.existing, output.file);
    // Let go of the old file: Windows renames nothing over a file held open.
    output.existing.reset();
    output.created = platform::identity_of(output.file);
    return {};
  }
  // A folder that takes no new file: the existing file there is written in place.
  if (replacing && created.problem == Problem::no_permission) return open_target_in_place(output);
  // A folder gone meanwhile is what is missing.
  if (created.problem == Problem::no_such_file) created.problem = Problem::no_such_folder;
  return created;
}

Error write_output(OutputFile& output, std::span<const char> bytes) {
  if (output.way == Way::in_place && !output.file) {
    if (const Error error = platform::create_scratch_file(output.file)) return error;
  }
  return platform::write_bytes(output.file, bytes);
}

Error commit_output(OutputFile& output, std::span<const char> last_bytes) {
  Error error;
  if (output.way == Way::new_file) {
    error = platform::write_bytes(output.file, last_bytes);
    // Every byte is written: from here to the end of the process the status says
    // whether the output path holds them.
    if (!error) platform::hold_signals();
    if (!error) error = put_new_file_in_place(output);
  } else {
    error = write_in_place(output, last_bytes);
  }
  if (error) {
    discard_output(output);
    platform::release_signals();
  }
  return error;
}

void discard_output(OutputFile& output) {
  output.file.reset();  // an unnamed file, or on Windows one still marked, goes with it
  output.destination.reset();
  if (!output.temporary_name.empty()) {
    // A name that no longer names the run's own file is another program's to keep.
    if (temporary_name_is_ours(output) &&
        platform::remove_name(output.folder, output.temporary_name)) {
      output.left_behind = output.temporary_name;
    }
    platform::forget_at_signal();
    output.temporary_name.clear();
  }
}

bool is_output(const OutputFile& output, const platform::FileIdentity& file) {
  return (output.target.kind != EntryKind::none && output.target.identity == file) ||
         (output.file && output.created == file);
}

}  // namespace output
