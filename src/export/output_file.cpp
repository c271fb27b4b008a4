// The invoice file under the output path: how the target is found, when it is written
// in place, what a failure leaves. The steps themselves are the system's
// (platform/files.hpp).
#include "export/output_file.hpp"

#include <cstdint>
#include <random>
#include <utility>

namespace invoice_export {
namespace {

using platform::EntryKind;
using platform::Error;
using platform::Problem;

// Links followed from the output path before giving up, as the kernel's own limit.
constexpr int kMaxLinks = 40;
// Looks at the output path before it counts as changing under the run for good: no
// other program replaces a file at the moment of each of 100 looks.
constexpr int kMaxLooks = 100;
constexpr int kNameAttempts = 100;

const Error kIsFolder{Problem::is_folder, 0};
const Error kExists{Problem::already_exists, 0};
// The output path changes at every look: another program keeps replacing what is there.
const Error kKeepsChanging{Problem::in_use, 0};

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

void start_over(OutputFile& output) {
  discard_output(output);
  output.folder = {};
  output.name.clear();
  output.target = {};
  output.empty_before_writing = false;
}

// Follows path to the folder that holds the output's name, link after link, holding
// each folder open: from then on, renaming folders or swapping links cannot move where
// the invoice goes.
Error walk_to(const char* path, OutputFile& output) {
  std::string folder_part;
  std::string name;
  if (const Error error = platform::split_path(path, folder_part, name)) return error;
  if (const Error error = platform::open_folder(nullptr, folder_part, output.folder)) return error;
  for (int links = 0;; ++links) {
    if (name == "." || name == "..") return kIsFolder;
    if (const Error error = platform::look_at(output.folder, name, output.target)) return error;
    if (output.target.kind != EntryKind::link) break;
    if (links == kMaxLinks) return platform::too_many_links();
    std::string leads_to;
    if (const Error error = platform::follow_link(output.folder, name, leads_to)) return error;
    if (const Error error = platform::split_path(leads_to, folder_part, name)) return error;
    platform::Folder next;
    if (const Error error = platform::open_folder(&output.folder, folder_part, next)) return error;
    output.folder = std::move(next);
  }
  output.name = std::move(name);
  return {};
}

// The existing file under the output's name, written in place: emptied only at the
// first write, once every table is open and checked against it. It must be the file
// looked at; one that came and went is never written through.
Error open_target_in_place(OutputFile& output) {
  if (const Error error = platform::open_in_place(output.folder, output.name, output.file)) {
    return error;
  }
  if (platform::entry_of(output.file) != output.target) {
    output.file.reset();
    return kKeepsChanging;
  }
  output.written = output.target.identity;
  output.empty_before_writing = true;
  return {};
}

// An existing file under the output's name: refused if the user may not write it,
// opened in place if no rename can replace it, replaced otherwise.
Error settle_existing_file(OutputFile& output) {
  if (const Error error = platform::may_write(output.folder, output.name)) return error;
  if (platform::renames_over(output.folder, output.name)) return {};
  return open_target_in_place(output);
}

}  // namespace

OutputFile::~OutputFile() { discard_output(*this); }

// Two looks at the path must agree on what stands there (nothing, or a file): what the
// system finds, every link followed by the system, and what the walk to it name by
// name finds. They differ while another program makes the file come and go (an
// importer taking it away), which is looked at again, or for a name that no walk can
// follow (the /proc name of a deleted file), which is refused. One file put in place
// of another between the looks (another run finishing) changes nothing: the name is
// replaced by a rename, and the file the walk found is the one checked against the
// tables.
Error find_output(const char* path, OutputFile& output) {
  for (int look = 0; look < kMaxLooks; ++look) {
    start_over(output);
    platform::Entry seen;
    if (const Error error = platform::look_at_path(path, seen)) return error;
    if (seen.kind == EntryKind::folder) return kIsFolder;
    if (output.keep_existing && seen.kind != EntryKind::none) return kExists;
    if (seen.kind == EntryKind::other) {
      // A device, FIFO or terminal (/dev/stdout too), opened where the system finds it.
      if (const Error error = platform::open_in_place(path, output.file)) return error;
      output.target = platform::entry_of(output.file);
      output.written = output.target.identity;
      if (output.target.kind == EntryKind::other) return {};
      continue;  // a file took its place meanwhile
    }
    if (const Error error = walk_to(path, output)) return error;
    if (output.target.kind == EntryKind::folder) return kIsFolder;
    if (output.target.kind != seen.kind) continue;
    if (output.target.kind == EntryKind::file) {
      const Error error = settle_existing_file(output);
      if (error.problem == Problem::no_such_file || error == kKeepsChanging) continue;
      if (error) return error;
    }
    return {};
  }
  start_over(output);
  return kKeepsChanging;
}

Error create_output(OutputFile& output) {
  if (output.file) return {};  // written in place
  const bool replacing = output.target.kind == EntryKind::file;
  Error created;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    output.temporary_name = temporary_name();
    // A file that replaces another is private until it has that file's permissions.
    created =
        platform::create_new_file(output.folder, output.temporary_name, replacing, output.file);
    if (created.problem != Problem::already_exists) break;
  }
  if (!created) {
    if (replacing) platform::copy_what_it_had(output.folder, output.name, output.file);
    output.written = platform::identity_of(output.file);
    return {};
  }
  output.temporary_name.clear();
  // A folder that takes no new file: the existing file there is written in place.
  if (replacing && created.problem == Problem::no_permission) return open_target_in_place(output);
  // A folder gone meanwhile is what is missing.
  if (created.problem == Problem::no_such_file) created.problem = Problem::no_such_folder;
  return created;
}

Error write_output(OutputFile& output, std::span<const char> bytes) {
  if (output.empty_before_writing) {
    if (const Error error = platform::empty_file(output.file)) return error;
    output.empty_before_writing = false;
  }
  return platform::write_bytes(output.file, bytes);
}

Error commit_output(OutputFile& output, std::span<const char> last_bytes) {
  // A signal from here on waits for the end of the process, which is then either the
  // new invoice in place with status 0, or the output as it was with status 1.
  platform::hold_interruptions();
  Error error = write_output(output, last_bytes);
  const bool replacing = !output.temporary_name.empty();
  if (!error) error = replacing ? platform::keep_new_file(output.file) : close_file(output.file);
  if (!error && replacing) {
    error = output.keep_existing
                ? platform::rename_to_free_name(output.folder, output.temporary_name, output.name)
                : platform::rename_over(output.folder, output.temporary_name, output.name);
  }
  if (error) {
    discard_output(output);
    return error;
  }
  output.temporary_name.clear();
  return {};
}

void discard_output(OutputFile& output) {
  output.file.reset();  // on Windows a new file still marked goes with its handle
  if (!output.temporary_name.empty()) {
    platform::remove_file(output.folder, output.temporary_name);
    output.temporary_name.clear();
  }
}

bool is_output(const OutputFile& output, const platform::FileIdentity& file) {
  return (output.target.kind == EntryKind::file && output.target.identity == file) ||
         (output.file && output.written == file);
}

}  // namespace invoice_export
