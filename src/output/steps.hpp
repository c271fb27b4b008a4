// The system's steps as the output's sequence takes them: every call it makes to
// platform/ goes through this one table. The program never changes it; a test points
// an entry elsewhere to make that step fail as a disk, a race or another user would,
// and so reaches each failure of the sequence without root, a small disk or luck.
#pragma once

#include <span>
#include <string>

#include "platform/files.hpp"
#include "platform/process.hpp"

namespace output {

struct Steps {
  // Looking at the path.
  decltype(&platform::look_at_path) look_at_path = platform::look_at_path;
  decltype(&platform::split_path) split_path = platform::split_path;
  decltype(&platform::open_folder) open_folder = platform::open_folder;
  decltype(&platform::look_at) look_at = platform::look_at;
  decltype(&platform::look_at_file) look_at_file = platform::look_at_file;
  decltype(&platform::follow_link) follow_link = platform::follow_link;
  decltype(&platform::open_to_look) open_to_look = platform::open_to_look;
  decltype(&platform::may_write) may_write = platform::may_write;
  decltype(&platform::renames_over) renames_over = platform::renames_over;
  decltype(&platform::names_stay) names_stay = platform::names_stay;
  decltype(&platform::open_own_descriptor) open_own_descriptor = platform::open_own_descriptor;
  decltype(&platform::open_device) open_device = platform::open_device;
  decltype(&platform::backing_file_of) backing_file_of = platform::backing_file_of;
  decltype(&platform::open_in_place) open_in_place = platform::open_in_place;
  // The new file.
  decltype(&platform::create_unnamed_file) create_unnamed_file = platform::create_unnamed_file;
  decltype(&platform::create_new_file) create_new_file = platform::create_new_file;
  decltype(&platform::create_scratch_file) create_scratch_file = platform::create_scratch_file;
  decltype(&platform::write_bytes) write_bytes = platform::write_bytes;
  decltype(&platform::sync_file) sync_file = platform::sync_file;
  decltype(&platform::close_new_file) close_new_file = platform::close_new_file;
  // Putting it in place.
  decltype(&platform::name_new_file) name_new_file = platform::name_new_file;
  decltype(&platform::rename_over) rename_over = platform::rename_over;
  decltype(&platform::rename_to_free_name) rename_to_free_name = platform::rename_to_free_name;
  decltype(&platform::sync_folder) sync_folder = platform::sync_folder;
  decltype(&platform::sync_folder_of) sync_folder_of = platform::sync_folder_of;
  decltype(&platform::remove_name) remove_name = platform::remove_name;
  // Writing in place.
  decltype(&platform::open_anew) open_anew = platform::open_anew;
  decltype(&platform::lock_file) lock_file = platform::lock_file;
  decltype(&platform::cut_file) cut_file = platform::cut_file;
  decltype(&platform::rewind_file) rewind_file = platform::rewind_file;
  decltype(&platform::read_bytes) read_bytes = platform::read_bytes;
  decltype(&platform::close_file) close_file = platform::close_file;
};

// The table the output's sequence takes its steps from.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the tests' seam
extern Steps steps;

}  // namespace output
