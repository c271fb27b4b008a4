// The file under an output path, written whole or not at all, and kept through a power
// cut once the run says so.
//
// The sequence, and what a failure at each step leaves:
//
// 1. find_output looks at the path twice: once as the system resolves it, and once
//    name by name, each link followed by hand under the system's protections of links
//    (a stranger's link in a shared sticky folder leads nowhere, on the way to the
//    output's folder as at its name), each folder held open. The two looks must find
//    the same file (or, where no link was followed by hand, both a regular file), or
//    the path is looked at again for about a second: a name that another program makes
//    come and go is never written through. A device or FIFO is opened only through the
//    folder the walk reached, never by a path whose links were not checked. "-" and the
//    process's own descriptors (whatever path leads to them) are written as they are,
//    never replaced. An existing file is held open: what it has is copied from the file
//    held, never from a second look by name. Nothing is created or changed yet.
// 2. create_output makes the new file beside the output's name: without any name where
//    the system can (O_TMPFILE), so that no ending of the run, kill -9 included, leaves
//    anything behind; otherwise under a temporary name that every signal that ends the
//    run takes away. A folder that takes no new file, or keeps every name given in it
//    (append-only), turns an existing output to be written in place.
// 3. write_output writes into the new file; for an output written in place, into a
//    scratch file on a disk that nobody else sees, since what stands at the path may
//    be emptied only once all of the bytes are known and every check has passed.
// 4. commit_output writes the last bytes and syncs the new file (its data, mode, owner
//    and attributes) before it has any name: a failure so far leaves the path as it
//    was. From then on every signal is held. The new file gets a temporary name and is
//    renamed over the output's name, or with keep_existing (or in an append-only
//    folder) gets the output's name itself only if it is free; then the folder is
//    synced, so that the name survives a power cut. Only a failed sync of the folder
//    leaves the new invoice at the path without that promise. What is written in place
//    is locked (another program's lock is waited for two seconds at most), emptied,
//    written and synced; a failed write there leaves part of it, a failed sync all of
//    it without the promise. On failure the signals come again, after the new file has
//    been removed.
// 5. Whatever was not committed is discarded when the OutputFile goes: the new file is
//    closed (and so gone) or its temporary name removed, if that name is still its own.
//
// Every step is a call of platform/, each of which goes through the table of
// platform/system.hpp, so that a test can make any of them fail.
#include "output/output_file.hpp"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "output/held_file.hpp"
#include "platform/process.hpp"

namespace output {

// The way in to what an OutputFile holds, for the functions of this file alone.
struct Sequence {
  using Held = OutputFile::Held;
  static Held& of(OutputFile& output) { return output.held_; }
  static const Held& of(const OutputFile& output) { return output.held_; }
};

namespace {

using platform::EntryKind;
using platform::Error;
using platform::Problem;
using Held = Sequence::Held;

Held& held(OutputFile& output) { return Sequence::of(output); }
const Held& held(const OutputFile& output) { return Sequence::of(output); }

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
const Error kNoPermission{Problem::no_permission, 0};
// Also what a look returns to be looked at again.
const Error kKeepsChanging{Problem::keeps_changing, 0};
const Error kTooManyLinks{Problem::too_many_links, 0};

// A call in a state its contract does not allow: a fault of the program, which stops
// before it can write anything wrong.
void require(const Held& output, State state, std::string_view call) {
  if (output.state == state) return;
  std::string line = "invoice-export: blad programu: ";
  line += call;
  line += " w niewlasciwym stanie pliku wyjsciowego";
  line += platform::text_line_end();
  platform::write_console(platform::Stream::err, line);
  std::abort();
}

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

// A sync the system cannot make is no failure of the disk.
Error unless_unsupported(const Error& error) {
  return error.problem == Problem::unsupported ? Error{} : error;
}

void close_handles(Held& output) {
  output.file.reset();  // an unnamed file, or on Windows one still marked, goes with it
  output.destination.reset();
  output.lock.reset();
  output.existing.reset();
}

void start_over(Held& output) {
  close_handles(output);
  output.delivery = Delivery::undecided;
  output.names_stay = false;
  output.systems_link = false;
  output.backing = {};
  output.folder = {};
  output.name.clear();
  output.target = {};
}

// Follows path to the folder that holds the output's name, link after link, holding
// each folder open: from then on, renaming folders or swapping links cannot move where
// the bytes go. With keep_existing no link is followed at the name: it must be free
// itself. A link of the system's own is left for the system to follow. links_followed
// says how many links the walk followed by hand at the name.
Error walk_to(const char* path, Held& output, int& links_followed) {
  std::string folder_part;
  std::string name;
  if (const Error error = platform::split_path(path, folder_part, name)) return error;
  if (const Error error = platform::open_folder(nullptr, folder_part, output.folder)) return error;
  for (int links = 0;; ++links) {
    if (name == "." || name == "..") return kIsFolder;
    if (const Error error = platform::look_at(output.folder, name, output.target)) return error;
    if (output.target.kind != EntryKind::link) break;
    if (output.settings.keep_existing) return kExists;
    if (platform::links_are_the_systems(output.folder)) {
      output.systems_link = true;
      break;
    }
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

// What stands under the output's name, opened for writing in place now, written only
// at the end. It must be what was looked at.
Error open_target_in_place(Held& output, InPlace kind) {
  const Error error = platform::open_in_place(output.folder, output.name, false,
                                              output.systems_link, output.destination);
  if (error) return changed_if_gone(error);
  if (output.destination && platform::entry_of(output.destination) != output.target) {
    return kKeepsChanging;
  }
  output.delivery = Delivery::in_place;
  output.in_place = kind;
  return {};
}

// An existing regular file, FIFO or device under the output's name, held open (from
// now on the file the run deals with, pointed at only when not a regular file): refused
// if the user may not write it as the system would refuse to open it.
Error hold_existing(Held& output, int links_followed) {
  if (const Error error = platform::open_to_look(output.folder, output.name, output.existing)) {
    return changed_if_gone(error);
  }
  const platform::Entry held_entry = platform::entry_of(output.existing);
  if (!looks_agree(output.target, held_entry, links_followed)) return kKeepsChanging;
  output.target = held_entry;
  return platform::may_write(output.folder, output.existing);
}

// An existing regular file under the output's name: written in place if no rename can
// replace it, or if a temporary name beside it would stay for good; replaced otherwise.
Error settle_existing_file(Held& output, int links_followed) {
  if (const Error error = hold_existing(output, links_followed)) return error;
  if (!platform::renames_over(output.folder, output.existing) || output.names_stay) {
    return open_target_in_place(output, InPlace::file);
  }
  output.delivery = Delivery::new_file;
  return {};
}

// A device, FIFO or terminal under the output's name, opened through the folder the
// walk reached: a FIFO without a reader yet is opened, waiting for one, only when
// there is something to write. A disk made of a file (a loop device) is known by that
// file too, which may be a table.
Error settle_device(Held& output, int links_followed) {
  if (const Error error = hold_existing(output, links_followed)) return error;
  output.existing.reset();
  if (const Error error = open_target_in_place(output, InPlace::device)) return error;
  if (output.destination) (void)platform::backing_file_of(output.destination, output.backing);
  return {};
}

// The output is one of the process's own descriptors: written through it as it is.
Error find_own_descriptor(int number, Held& output) {
  if (output.settings.keep_existing) return kExists;
  if (const Error error = platform::open_own_descriptor(number, output.destination)) return error;
  output.target = platform::entry_of(output.destination);
  output.delivery = Delivery::in_place;
  output.in_place = InPlace::descriptor;
  return {};
}

// One look at the path, as step 1 says; kKeepsChanging to look again.
Error look_once(const char* path, Held& output) {
  start_over(output);
  if (platform::is_device_name(path)) {
    if (const Error error = platform::open_device(path, output.destination)) return error;
    output.target = platform::entry_of(output.destination);
    output.delivery = Delivery::in_place;
    output.in_place = InPlace::device;
    return {};
  }
  platform::Entry seen;
  if (const Error error = platform::look_at_path(path, seen)) return error;
  if (seen.kind == EntryKind::folder) return kIsFolder;
  if (output.settings.keep_existing && seen.kind != EntryKind::none) return kExists;
  int links_followed = 0;
  if (const Error error = walk_to(path, output, links_followed)) return error;
  int number = -1;
  if (platform::names_own_descriptor(output.folder, output.name, number)) {
    return find_own_descriptor(number, output);
  }
  output.names_stay = platform::names_stay(output.folder);
  if (output.systems_link) {
    if (const Error error = open_target_in_place(output, InPlace::device)) return error;
    if (output.destination) output.target = platform::entry_of(output.destination);
    if (output.target.kind == EntryKind::folder) return kIsFolder;
    return {};
  }
  if (output.target.kind == EntryKind::folder) return kIsFolder;
  if (!looks_agree(seen, output.target, links_followed)) return kKeepsChanging;
  switch (output.target.kind) {
    case EntryKind::file:
      return settle_existing_file(output, links_followed);
    case EntryKind::pipe:
    case EntryKind::other:
      return settle_device(output, links_followed);
    default:
      break;
  }
  output.delivery = Delivery::new_file;
  return {};
}

// Creates the new file under a temporary name, taken away by any signal that ends the
// run until it is renamed.
Error create_temporary_file(Held& output, bool private_file) {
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
// may have put there meanwhile: kKeepsChanging when it does not, the look's own error
// when it failed.
Error temporary_name_is_ours(const Held& output) {
  platform::Entry entry;
  if (const Error error = platform::look_at(output.folder, output.temporary_name, entry)) {
    return error;
  }
  return entry.kind == EntryKind::file && entry.identity == output.created ? Error{}
                                                                           : kKeepsChanging;
}

// Takes the temporary name away, if it is still the run's own file's.
void remove_temporary_name(Held& output) {
  if (output.temporary_name.empty()) return;
  // A name that no longer names the run's own file is another program's to keep; one
  // that cannot be looked at is said to be left.
  const Error ours = temporary_name_is_ours(output);
  if ((ours && ours != kKeepsChanging) ||
      (!ours && platform::remove_name(output.folder, output.temporary_name))) {
    output.aftermath.left_behind = output.temporary_name;
  }
  platform::forget_at_signal();
  output.temporary_name.clear();
}

// Gives the unnamed new file a temporary name, beside the output's name.
Error name_unnamed_file(Held& output) {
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
Error put_new_file_in_place(Held& output) {
  if (output.new_file == NewFile::unnamed && (output.settings.keep_existing || output.names_stay)) {
    // The link itself takes the name only if it is free.
    if (const Error error = platform::name_new_file(output.folder, output.file, output.name)) {
      return error;
    }
    if (const Error error = platform::close_new_file(output.file)) {
      (void)platform::remove_name(output.folder, output.name);
      return error;
    }
    return {};
  }
  if (output.new_file == NewFile::unnamed) {
    if (const Error error = name_unnamed_file(output)) return error;
  }
  if (const Error error = platform::close_new_file(output.file)) return error;
  if (const Error error = temporary_name_is_ours(output)) return error;
  // A file another program holds open (an importer reading it) is waited for.
  const Error renamed = retry_while_held(
      [&] {
        return output.settings.keep_existing
                   ? platform::rename_to_free_name(output.folder, output.temporary_name,
                                                   output.name)
                   : platform::rename_over(output.folder, output.temporary_name, output.name);
      },
      output.aftermath.waited);
  if (renamed) return renamed;
  platform::forget_at_signal();
  output.temporary_name.clear();
  return {};
}

// Writes bytes into what is written in place; a regular file or a disk holds part of
// them until the last are written.
Error write_into_destination(Held& output, std::span<const char> bytes) {
  if (output.target.stores_bytes) output.aftermath.path = Aftermath::Path::partly_written;
  return platform::write_bytes(output.destination, bytes);
}

// Copies what waits in the scratch file into what is written in place.
Error copy_scratch_file(Held& output) {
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

// Locks what is written in place. A regular file another program holds is tried again
// for two seconds at most; a pipe or FIFO is waited for as long as the run before
// writes its invoice into it. The lock is taken on an open file of the run's own, so
// that it excludes other runs even where they share the caller's open file (standard
// output).
Error lock_destination(Held& output) {
  const platform::File* locked = &output.destination;
  if (output.in_place == InPlace::descriptor &&
      !platform::open_anew(output.destination, output.lock)) {
    locked = &output.lock;
  }
  if (output.target.kind == EntryKind::pipe) return platform::lock_file(*locked, true);
  return retry_while_held([&] { return platform::lock_file(*locked, false); },
                          output.aftermath.waited);
}

// Whether the output's name still leads to the file written in place: an importer may
// have taken it away, or put another in its place, while the run read the tables.
Error name_still_leads_to_destination(const Held& output) {
  platform::Entry entry;
  if (const Error error = platform::look_at(output.folder, output.name, entry)) return error;
  return entry.kind == EntryKind::file && entry.identity == output.target.identity
             ? Error{}
             : Error{Problem::taken_away, 0};
}

// Writes all the bytes into what stands at the path (step 4). A regular file, pipe or
// FIFO is locked first, so that runs writing it take their turns; for a regular file
// signals wait from then on, while a FIFO, pipe or terminal may block any write, so
// there they wait only after it. A regular file named in a folder must still stand
// under its name when written, or the run says so.
Error write_in_place(Held& output, std::span<const char> last_bytes) {
  if (!output.destination) {
    // A FIFO that had no reader: now there is something to give it.
    if (const Error error = platform::open_in_place(output.folder, output.name, true,
                                                    output.systems_link, output.destination)) {
      return error;
    }
    if (platform::entry_of(output.destination) != output.target) return kKeepsChanging;
  }
  const bool regular = output.target.kind == EntryKind::file;
  if (regular || output.target.kind == EntryKind::pipe) {
    if (const Error error = lock_destination(output)) return error;
  }
  if (regular) platform::hold_signals();
  if (output.in_place == InPlace::file) {
    if (const Error error = platform::cut_file(output.destination)) return error;
    output.aftermath.path = Aftermath::Path::partly_written;
    if (const Error error = platform::rewind_file(output.destination)) return error;
  }
  if (output.file) {
    if (const Error error = copy_scratch_file(output)) return error;
  }
  if (const Error error = write_into_destination(output, last_bytes)) return error;
  Error synced;
  if (regular && output.settings.sync) {
    synced = unless_unsupported(platform::sync_file(output.destination));
    // A file the shell created for the run (> new.txt): its name too.
    if (!synced && output.in_place == InPlace::descriptor) {
      synced = unless_unsupported(platform::sync_folder_of(output.destination));
    }
  }
  if (regular && output.in_place == InPlace::file) {
    if (const Error error = name_still_leads_to_destination(output)) {
      output.aftermath.path = Aftermath::Path::as_it_was;
      return error;
    }
  }
  if (const Error error = platform::close_file(output.destination)) return error;
  output.aftermath.path = synced ? Aftermath::Path::not_synced : Aftermath::Path::as_it_was;
  platform::hold_signals();
  return synced;
}

// Writes the last bytes into the new file and makes them, with its mode, owner and
// attributes, durable before the file has a name: a failure so far leaves the path as
// it was.
Error finish_new_file(Held& output, std::span<const char> last_bytes) {
  if (const Error error = platform::write_bytes(output.file, last_bytes)) return error;
  if (!output.settings.sync) return {};
  return unless_unsupported(platform::sync_file(output.file));
}

}  // namespace

OutputFile::~OutputFile() { discard_output(*this); }

bool is_standard_output(const char* path) {
  if (std::string_view(path) == "-") return true;
  // Any path that leads to standard output leads to the file it holds: one look tells
  // the other paths apart, without a walk.
  platform::Entry seen;
  platform::FileIdentity standard_output;
  if (platform::look_at_path(path, seen) || seen.kind == EntryKind::none ||
      !platform::own_descriptor_identity(1, standard_output) || seen.identity != standard_output) {
    return false;
  }
  OutputFile probe;
  Held& output = held(probe);
  int links_followed = 0;
  int number = -1;
  return !walk_to(path, output, links_followed) &&
         platform::names_own_descriptor(output.folder, output.name, number) && number == 1;
}

Error find_output(const char* path, const Settings& settings, OutputFile& file) {
  Held& output = held(file);
  require(output, State::undecided, "find_output");
  output.path = path;
  output.settings = settings;
  if (std::string_view(path) == "-") {
    const Error error = find_own_descriptor(1, output);
    if (!error) output.state = State::found;
    return error;
  }
  const auto deadline = std::chrono::steady_clock::now() + kLookingTime;
  for (;;) {
    const Error error = look_once(path, output);
    if (!error) {
      output.state = State::found;
      return {};
    }
    if (error != kKeepsChanging) return error;
    if (std::chrono::steady_clock::now() > deadline) {
      start_over(output);
      return kKeepsChanging;
    }
    std::this_thread::sleep_for(kLookPause);
  }
}

Error create_output(OutputFile& file) {
  Held& output = held(file);
  require(output, State::found, "create_output");
  if (output.delivery != Delivery::new_file) {
    output.state = State::created;
    return {};
  }
  const bool replacing = output.target.kind == EntryKind::file;
  // A file that replaces another is private until it has that file's permissions.
  Error created = platform::create_unnamed_file(output.folder, replacing, output.file);
  output.new_file = NewFile::unnamed;
  if (created.problem == Problem::unsupported) {
    // In a folder that keeps every name, a temporary name would stay for good.
    created = output.names_stay ? kNoPermission : create_temporary_file(output, replacing);
  }
  if (!created) {
    platform::Entry entry;
    if (const Error error = platform::look_at_file(output.file, entry)) return error;
    output.created = entry.identity;
    if (replacing) platform::copy_owner_mode_and_attributes(output.existing, output.file);
    // Let go of the old file: Windows renames nothing over a file held open.
    output.existing.reset();
    output.state = State::created;
    return {};
  }
  // A folder that takes no new file: the existing file there is written in place.
  if (replacing && created.problem == Problem::no_permission) {
    if (const Error error = open_target_in_place(output, InPlace::file)) return error;
    output.existing.reset();
    output.state = State::created;
    return {};
  }
  // A folder gone meanwhile is what is missing.
  if (created.problem == Problem::no_such_file) created.problem = Problem::no_such_folder;
  return created;
}

Error write_output(OutputFile& file, std::span<const char> bytes) {
  Held& output = held(file);
  require(output, State::created, "write_output");
  const bool scratch = output.delivery == Delivery::in_place;
  Error error;
  if (scratch && !output.file) error = platform::create_scratch_file(output.file);
  if (!error) error = platform::write_bytes(output.file, bytes);
  if (error) output.aftermath.scratch_file = scratch;
  return error;
}

Error start_again(OutputFile& file) {
  Held& output = held(file);
  require(output, State::created, "start_again");
  if (!output.file) return {};
  if (const Error error = platform::cut_file(output.file)) return error;
  return platform::rewind_file(output.file);
}

Error commit_output(OutputFile& file, std::span<const char> last_bytes) {
  Held& output = held(file);
  require(output, State::created, "commit_output");
  if (output.delivery == Delivery::in_place) {
    const Error error = write_in_place(output, last_bytes);
    if (!error || output.aftermath.path == Aftermath::Path::not_synced) {
      output.state = State::committed;
      close_handles(output);
      return error;
    }
    discard_output(file);
    platform::release_signals();
    return error;
  }
  if (const Error error = finish_new_file(output, last_bytes)) {
    discard_output(file);
    return error;
  }
  // Every byte is written and on the disk: from here to the end of the process the
  // status says whether the output path holds them.
  platform::hold_signals();
  if (const Error error = put_new_file_in_place(output)) {
    discard_output(file);
    platform::release_signals();
    return error;
  }
  output.state = State::committed;
  close_handles(output);
  if (!output.settings.sync) return {};
  const Error synced = unless_unsupported(platform::sync_folder(output.folder));
  if (synced) output.aftermath.path = Aftermath::Path::not_synced;
  return synced;
}

void discard_output(OutputFile& file) {
  Held& output = held(file);
  if (output.state == State::committed) return;
  close_handles(output);
  remove_temporary_name(output);
  output.state = State::discarded;
}

bool is_output(const OutputFile& file, const platform::FileIdentity& identity) {
  const Held& output = held(file);
  const platform::FileIdentity none;
  return (output.target.kind != EntryKind::none && output.target.identity == identity) ||
         (output.created != none && output.created == identity) ||
         (output.backing != none && output.backing == identity);
}

std::string_view output_name(const OutputFile& file) { return held(file).name; }

std::string_view name_in_folder(const OutputFile& file, const platform::FileIdentity& folder) {
  const Held& output = held(file);
  if (!output.folder.file || platform::identity_of(output.folder.file) != folder) return {};
  return output.name;
}

const Aftermath& what_failure_left(const OutputFile& file) { return held(file).aftermath; }

}  // namespace output
