// The file under an output path, written whole or not at all, and kept through a power
// cut once the run says so.
//
// The sequence, and what a failure at each step leaves:
//
// 1. find looks at the path twice: once as the system resolves it, and once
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
// 2. create makes the new file beside the output's name: without any name where
//    the system can (O_TMPFILE), so that no ending of the run, kill -9 included, leaves
//    anything behind; otherwise under a temporary name that every signal that ends the
//    run takes away. A folder that takes no new file, or keeps every name given in it
//    (append-only), turns an existing output to be written in place.
// 3. write writes into the new file; for an output written in place, into a
//    scratch file on a disk that nobody else sees, since what stands at the path may
//    be emptied only once all of the bytes are known and every check has passed.
// 4. commit writes the last bytes and syncs the new file (its data, mode, owner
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

#include <charconv>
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
const Error kNoPermission{Problem::no_permission, 0};
// Also what a look returns to be looked at again.
const Error kKeepsChanging{Problem::keeps_changing, 0};
const Error kTooManyLinks{Problem::too_many_links, 0};

// A name no other run picks at the same moment; a clash is an error, never a sharing.
std::string temporary_name() {
  std::random_device random;
  const std::uint64_t bits = std::uint64_t{random()} << 32 | random();
  // Sixteen hexadecimal digits, the leading zeros written.
  char digits[16];
  const auto length = static_cast<std::size_t>(
      std::to_chars(digits, digits + sizeof digits, bits, 16).ptr - digits);
  std::string name = ".invoice-export-";
  name.append(sizeof digits - length, '0');
  name.append(digits, length);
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

// Whether one look found what another found. It must be the same file wherever the
// walk followed a link by hand. Where it followed none and both found a regular file,
// one put in place of another between the looks (another run finishing) is no
// disagreement: the name is replaced by a rename, and the file held open is the one
// whose permissions the new file takes and that the tables are checked against.
bool looks_agree(const platform::Entry& before, const platform::Entry& now, int links_followed) {
  if (now == before) return true;
  return links_followed == 0 && now.kind == EntryKind::file && before.kind == EntryKind::file;
}

}  // namespace

// A call in a state its contract does not allow: a fault of the program, which stops
// before it can write anything wrong.
void OutputFile::require(State state, std::string_view call) const {
  if (state_ == state) return;
  std::string line = "invoice-export: blad programu: ";
  line += call;
  line += " w niewlasciwym stanie pliku wyjsciowego";
  line += platform::text_line_end();
  platform::write_console(platform::Stream::err, line);
  std::abort();
}

void OutputFile::close_handles() {
  file_.reset();  // an unnamed file, or on Windows one still marked, goes with it
  destination_.reset();
  lock_.reset();
  existing_.reset();
}

void OutputFile::start_over() {
  close_handles();
  delivery_ = Delivery::undecided;
  names_stay_ = false;
  systems_link_ = false;
  backing_ = {};
  folder_ = {};
  name_.clear();
  target_ = {};
}

// Follows path to the folder that holds the output's name, link after link, holding
// each folder open: from then on, renaming folders or swapping links cannot move where
// the bytes go. With keep_existing no link is followed at the name: it must be free
// itself. A link of the system's own is left for the system to follow. links_followed
// says how many links the walk followed by hand at the name.
Error OutputFile::walk_to(const char* path, int& links_followed) {
  std::string folder_part;
  std::string name;
  if (const Error error = platform::split_path(path, folder_part, name)) return error;
  if (const Error error = platform::open_folder(nullptr, folder_part, folder_)) return error;
  for (int links = 0;; ++links) {
    if (name == "." || name == "..") return kIsFolder;
    if (const Error error = platform::look_at(folder_, name, target_)) return error;
    if (target_.kind != EntryKind::link) break;
    if (settings_.keep_existing) return kExists;
    if (platform::links_are_the_systems(folder_)) {
      systems_link_ = true;
      break;
    }
    if (links == kMaxLinks) return kTooManyLinks;
    std::string leads_to;
    if (const Error error = platform::follow_link(folder_, name, leads_to)) return error;
    if (const Error error = platform::split_path(leads_to, folder_part, name)) return error;
    platform::Folder next;
    if (const Error error = platform::open_folder(&folder_, folder_part, next)) return error;
    folder_ = std::move(next);
    links_followed = links + 1;
  }
  name_ = std::move(name);
  return {};
}

// What stands under the output's name, opened for writing in place now, written only
// at the end. It must be what was looked at.
Error OutputFile::open_target_in_place(InPlace kind) {
  const Error error = platform::open_in_place(folder_, name_, false, systems_link_, destination_);
  if (error) return changed_if_gone(error);
  if (destination_ && platform::entry_of(destination_) != target_) {
    return kKeepsChanging;
  }
  delivery_ = Delivery::in_place;
  in_place_ = kind;
  return {};
}

// An existing regular file, FIFO or device under the output's name, held open (from
// now on the file the run deals with, pointed at only when not a regular file): refused
// if the user may not write it as the system would refuse to open it.
Error OutputFile::hold_existing(int links_followed) {
  if (const Error error =
          platform::open_to_look(folder_, name_, target_.kind == EntryKind::file, existing_)) {
    return changed_if_gone(error);
  }
  const platform::Entry held_entry = platform::entry_of(existing_);
  if (!looks_agree(target_, held_entry, links_followed)) return kKeepsChanging;
  target_ = held_entry;
  return platform::may_write(folder_, existing_);
}

// An existing regular file under the output's name: written in place if no rename can
// replace it, or if a temporary name beside it would stay for good; replaced otherwise.
Error OutputFile::settle_existing_file(int links_followed) {
  if (const Error error = hold_existing(links_followed)) return error;
  if (!platform::renames_over(folder_, existing_) || names_stay_) {
    return open_target_in_place(InPlace::file);
  }
  delivery_ = Delivery::new_file;
  return {};
}

// A device, FIFO or terminal under the output's name, opened through the folder the
// walk reached: a FIFO without a reader yet is opened, waiting for one, only when
// there is something to write. A disk made of a file (a loop device) is known by that
// file too, which may be a table.
Error OutputFile::settle_device(int links_followed) {
  if (const Error error = hold_existing(links_followed)) return error;
  existing_.reset();
  if (const Error error = open_target_in_place(InPlace::device)) return error;
  if (destination_) (void)platform::backing_file_of(destination_, backing_);
  return {};
}

// The output is one of the process's own descriptors: written through it as it is.
Error OutputFile::find_own_descriptor(int number) {
  if (settings_.keep_existing) return kExists;
  if (const Error error = platform::open_own_descriptor(number, destination_)) return error;
  target_ = platform::entry_of(destination_);
  delivery_ = Delivery::in_place;
  in_place_ = InPlace::descriptor;
  return {};
}

// One look at the path, as step 1 says; kKeepsChanging to look again.
Error OutputFile::look_once(const char* path) {
  start_over();
  if (platform::is_device_name(path)) {
    if (const Error error = platform::open_device(path, destination_)) return error;
    target_ = platform::entry_of(destination_);
    delivery_ = Delivery::in_place;
    in_place_ = InPlace::device;
    return {};
  }
  // The look is_standard_output took serves once, as the first; a path found changed
  // since is looked at again, as any other.
  platform::Entry seen = seen_at_path_;
  if (looked_at_ != path) {
    if (const Error error = platform::look_at_path(path, seen)) return error;
  }
  looked_at_ = nullptr;
  if (seen.kind == EntryKind::folder) return kIsFolder;
  if (settings_.keep_existing && seen.kind != EntryKind::none) return kExists;
  int links_followed = 0;
  if (const Error error = walk_to(path, links_followed)) return error;
  int number = -1;
  if (platform::names_own_descriptor(folder_, name_, number)) {
    return find_own_descriptor(number);
  }
  names_stay_ = platform::names_stay(folder_);
  if (systems_link_) {
    if (const Error error = open_target_in_place(InPlace::device)) return error;
    if (destination_) target_ = platform::entry_of(destination_);
    if (target_.kind == EntryKind::folder) return kIsFolder;
    return {};
  }
  if (target_.kind == EntryKind::folder) return kIsFolder;
  if (!looks_agree(seen, target_, links_followed)) return kKeepsChanging;
  switch (target_.kind) {
    case EntryKind::file:
      return settle_existing_file(links_followed);
    case EntryKind::pipe:
    case EntryKind::other:
      return settle_device(links_followed);
    default:
      break;
  }
  delivery_ = Delivery::new_file;
  return {};
}

// Creates the new file under a temporary name, taken away by any signal that ends the
// run until it is renamed.
Error OutputFile::create_temporary_file(bool private_file) {
  Error created;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary_name_ = temporary_name();
    // No signal may fall between creating the file and noting it for removal.
    platform::hold_signals();
    created = platform::create_new_file(folder_, temporary_name_, private_file, file_);
    if (!created) {
      platform::remove_at_signal(folder_, temporary_name_, platform::identity_of(file_));
    }
    platform::release_signals();
    if (created.problem != Problem::already_exists) break;
  }
  if (created) temporary_name_.clear();
  new_file_ = NewFile::temporary;
  return created;
}

// Whether the temporary name still names the new file, and not what another program
// may have put there meanwhile: kKeepsChanging when it does not, the look's own error
// when it failed.
Error OutputFile::temporary_name_is_ours() const {
  platform::Entry entry;
  if (const Error error = platform::look_at(folder_, temporary_name_, entry)) {
    return error;
  }
  return entry.kind == EntryKind::file && entry.identity == created_ ? Error{} : kKeepsChanging;
}

// Takes the temporary name away, if it is still the run's own file's.
void OutputFile::remove_temporary_name() {
  if (temporary_name_.empty()) return;
  // A name that no longer names the run's own file is another program's to keep; one
  // that cannot be looked at is said to be left.
  const Error ours = temporary_name_is_ours();
  if ((ours && ours != kKeepsChanging) ||
      (!ours && platform::remove_name(folder_, temporary_name_))) {
    aftermath_.left_behind = temporary_name_;
  }
  platform::forget_at_signal();
  temporary_name_.clear();
}

// Gives the unnamed new file a temporary name, beside the output's name.
Error OutputFile::name_unnamed_file() {
  Error named;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary_name_ = temporary_name();
    named = platform::name_new_file(folder_, file_, temporary_name_);
    if (named.problem != Problem::already_exists) break;
  }
  if (named) temporary_name_.clear();
  return named;
}

// Puts the complete new file in the output's place (step 4).
Error OutputFile::put_new_file_in_place() {
  if (new_file_ == NewFile::unnamed && (settings_.keep_existing || names_stay_)) {
    // The link itself takes the name only if it is free.
    if (const Error error = platform::name_new_file(folder_, file_, name_)) {
      return error;
    }
    if (const Error error = platform::close_new_file(file_)) {
      (void)platform::remove_name(folder_, name_);
      return error;
    }
    return {};
  }
  if (new_file_ == NewFile::unnamed) {
    if (const Error error = name_unnamed_file()) return error;
  }
  if (const Error error = platform::close_new_file(file_)) return error;
  if (const Error error = temporary_name_is_ours()) return error;
  // A file another program holds open (an importer reading it) is waited for.
  const Error renamed = retry_while_held(
      [&] {
        return settings_.keep_existing
                   ? platform::rename_to_free_name(folder_, temporary_name_, name_)
                   : platform::rename_over(folder_, temporary_name_, name_);
      },
      aftermath_.waited);
  if (renamed) return renamed;
  platform::forget_at_signal();
  temporary_name_.clear();
  return {};
}

// Writes bytes into what is written in place; a regular file or a disk holds part of
// them until the last are written.
Error OutputFile::write_into_destination(std::span<const char> bytes) {
  if (target_.stores_bytes) aftermath_.at_path = Aftermath::AtPath::partly_written;
  return platform::write_bytes(destination_, bytes);
}

// Copies what waits in the scratch file into what is written in place.
Error OutputFile::copy_scratch_file() {
  if (const Error error = platform::rewind_file(file_)) return error;
  std::vector<char> piece(kCopySize);
  for (;;) {
    const platform::ReadResult read = platform::read_bytes(file_, piece);
    if (read.error) return read.error;
    if (read.count == 0) return {};
    if (const Error error = write_into_destination({piece.data(), read.count})) {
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
Error OutputFile::lock_destination() {
  const platform::File* locked = &destination_;
  if (in_place_ == InPlace::descriptor && !platform::open_anew(destination_, lock_)) {
    locked = &lock_;
  }
  if (target_.kind == EntryKind::pipe) return platform::lock_file(*locked, true);
  return retry_while_held([&] { return platform::lock_file(*locked, false); }, aftermath_.waited);
}

// Whether the output's name still leads to the file written in place: an importer may
// have taken it away, or put another in its place, while the run read the tables.
Error OutputFile::name_still_leads_to_destination() const {
  platform::Entry entry;
  if (const Error error = platform::look_at(folder_, name_, entry)) return error;
  return entry.kind == EntryKind::file && entry.identity == target_.identity
             ? Error{}
             : Error{Problem::taken_away, 0};
}

// Writes all the bytes into what stands at the path (step 4). A regular file, pipe or
// FIFO is locked first, so that runs writing it take their turns; for a regular file
// signals wait from then on, while a FIFO, pipe or terminal may block any write, so
// there they wait only after it. A regular file named in a folder must still stand
// under its name when written, or the run says so.
Error OutputFile::write_in_place(std::span<const char> last_bytes) {
  if (!destination_) {
    // A FIFO that had no reader: now there is something to give it.
    if (const Error error =
            platform::open_in_place(folder_, name_, true, systems_link_, destination_)) {
      return error;
    }
    if (platform::entry_of(destination_) != target_) return kKeepsChanging;
  }
  const bool regular = target_.kind == EntryKind::file;
  if (regular || target_.kind == EntryKind::pipe) {
    if (const Error error = lock_destination()) return error;
  }
  if (regular) platform::hold_signals();
  if (in_place_ == InPlace::file) {
    if (const Error error = platform::cut_file(destination_)) return error;
    aftermath_.at_path = Aftermath::AtPath::partly_written;
    if (const Error error = platform::rewind_file(destination_)) return error;
  }
  if (file_) {
    if (const Error error = copy_scratch_file()) return error;
  }
  if (const Error error = write_into_destination(last_bytes)) return error;
  Error synced;
  if (regular && settings_.sync) {
    synced = unless_unsupported(platform::sync_file(destination_));
    // A file the shell created for the run (> new.txt): its name too.
    if (!synced && in_place_ == InPlace::descriptor) {
      synced = unless_unsupported(platform::sync_folder_of(destination_));
    }
  }
  if (regular && in_place_ == InPlace::file) {
    if (const Error error = name_still_leads_to_destination()) {
      aftermath_.at_path = Aftermath::AtPath::as_it_was;
      return error;
    }
  }
  if (const Error error = platform::close_file(destination_)) return error;
  aftermath_.at_path = synced ? Aftermath::AtPath::not_synced : Aftermath::AtPath::as_it_was;
  platform::hold_signals();
  return synced;
}

// Writes the last bytes into the new file and makes them, with its mode, owner and
// attributes, durable before the file has a name: a failure so far leaves the path as
// it was.
Error OutputFile::finish_new_file(std::span<const char> last_bytes) {
  if (const Error error = platform::write_bytes(file_, last_bytes)) return error;
  if (!settings_.sync) return {};
  return unless_unsupported(platform::sync_file(file_));
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::is_standard_output(const char* path) {
  require(State::undecided, "is_standard_output");
  if (std::string_view(path) == "-") return true;
  // Any path that leads to standard output leads to the file it holds: one look tells
  // the other paths apart, without a walk.
  platform::Entry seen;
  if (platform::look_at_path(path, seen)) return false;
  looked_at_ = path;
  seen_at_path_ = seen;
  platform::FileIdentity standard_output;
  if (seen.kind == EntryKind::none || !platform::own_descriptor_identity(1, standard_output) ||
      seen.identity != standard_output) {
    return false;
  }
  OutputFile probe;
  int links_followed = 0;
  int number = -1;
  return !probe.walk_to(path, links_followed) &&
         platform::names_own_descriptor(probe.folder_, probe.name_, number) && number == 1;
}

Error OutputFile::find(const char* path, const Settings& settings) {
  require(State::undecided, "find");
  path_ = path;
  settings_ = settings;
  if (std::string_view(path) == "-") {
    const Error error = find_own_descriptor(1);
    if (!error) state_ = State::found;
    return error;
  }
  const auto deadline = std::chrono::steady_clock::now() + kLookingTime;
  for (;;) {
    const Error error = look_once(path);
    if (!error) {
      state_ = State::found;
      return {};
    }
    if (error != kKeepsChanging) return error;
    if (std::chrono::steady_clock::now() > deadline) {
      start_over();
      return kKeepsChanging;
    }
    std::this_thread::sleep_for(kLookPause);
  }
}

Error OutputFile::create() {
  require(State::found, "create");
  if (delivery_ != Delivery::new_file) {
    state_ = State::created;
    return {};
  }
  const bool replacing = target_.kind == EntryKind::file;
  // A file that replaces another is private until it has that file's permissions.
  Error created = platform::create_unnamed_file(folder_, replacing, file_);
  new_file_ = NewFile::unnamed;
  if (created.problem == Problem::unsupported) {
    // In a folder that keeps every name, a temporary name would stay for good.
    created = names_stay_ ? kNoPermission : create_temporary_file(replacing);
  }
  if (!created) {
    platform::Entry entry;
    if (const Error error = platform::look_at_file(file_, entry)) return error;
    created_ = entry.identity;
    if (replacing) platform::copy_owner_mode_and_attributes(existing_, file_);
    // Let go of the old file: Windows renames nothing over a file held open.
    existing_.reset();
    state_ = State::created;
    return {};
  }
  // A folder that takes no new file: the existing file there is written in place.
  if (replacing && created.problem == Problem::no_permission) {
    if (const Error error = open_target_in_place(InPlace::file)) return error;
    existing_.reset();
    state_ = State::created;
    return {};
  }
  // A folder gone meanwhile is what is missing.
  if (created.problem == Problem::no_such_file) created.problem = Problem::no_such_folder;
  return created;
}

Error OutputFile::write(std::span<const char> bytes) {
  require(State::created, "write");
  const bool scratch = delivery_ == Delivery::in_place;
  Error error;
  if (scratch && !file_) error = platform::create_scratch_file(file_);
  if (!error) error = platform::write_bytes(file_, bytes);
  if (error) aftermath_.scratch_file = scratch;
  return error;
}

Error OutputFile::start_again() {
  require(State::created, "start_again");
  if (!file_) return {};
  if (const Error error = platform::cut_file(file_)) return error;
  return platform::rewind_file(file_);
}

Error OutputFile::commit(std::span<const char> last_bytes) {
  require(State::created, "commit");
  if (delivery_ == Delivery::in_place) {
    const Error error = write_in_place(last_bytes);
    if (!error || aftermath_.at_path == Aftermath::AtPath::not_synced) {
      state_ = State::committed;
      close_handles();
      return error;
    }
    discard();
    platform::release_signals();
    return error;
  }
  if (const Error error = finish_new_file(last_bytes)) {
    discard();
    return error;
  }
  // Every byte is written and on the disk: from here to the end of the process the
  // status says whether the output path holds them.
  platform::hold_signals();
  if (const Error error = put_new_file_in_place()) {
    discard();
    platform::release_signals();
    return error;
  }
  state_ = State::committed;
  close_handles();
  if (!settings_.sync) return {};
  const Error synced = unless_unsupported(platform::sync_folder(folder_));
  if (synced) aftermath_.at_path = Aftermath::AtPath::not_synced;
  return synced;
}

void OutputFile::discard() {
  if (state_ == State::committed) return;
  close_handles();
  remove_temporary_name();
  state_ = State::discarded;
}

bool OutputFile::is_output(const platform::FileIdentity& identity) const {
  const platform::FileIdentity none;
  return (target_.kind != EntryKind::none && target_.identity == identity) ||
         (created_ != none && created_ == identity) || (backing_ != none && backing_ == identity);
}

std::string_view OutputFile::name() const { return name_; }

std::string_view OutputFile::name_in_folder(const platform::FileIdentity& folder) const {
  if (!folder_.file || platform::identity_of(folder_.file) != folder) return {};
  return name_;
}

const Aftermath& OutputFile::what_failure_left() const { return aftermath_; }

}  // namespace output
