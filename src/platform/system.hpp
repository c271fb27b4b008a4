// Every call the program makes to the operating system, as one table of entries: the
// functions of files.hpp and process.hpp each call their entry here, which is the
// system's own call (platform/native.hpp) unless a test points it elsewhere. A test
// makes any call fail, or answer as another program, a failing disk or a race would,
// and so reaches every failure of reading the tables and writing the invoice without
// root, a small disk or luck. The program itself never changes the table.
#pragma once

#include "platform/native.hpp"

namespace platform {

struct System {
  // Files: reading and writing them, looking at paths, replacing a file.
  decltype(&native::close_file) close_file = native::close_file;
  decltype(&native::identity_of) identity_of = native::identity_of;
  decltype(&native::entry_of) entry_of = native::entry_of;
  decltype(&native::look_at_file) look_at_file = native::look_at_file;
  decltype(&native::version_of) version_of = native::version_of;
  decltype(&native::open_for_reading) open_for_reading = native::open_for_reading;
  decltype(&native::lock_for_reading) lock_for_reading = native::lock_for_reading;
  decltype(&native::read_bytes) read_bytes = native::read_bytes;
  decltype(&native::folder_names) folder_names = native::folder_names;
  decltype(&native::write_bytes) write_bytes = native::write_bytes;
  decltype(&native::open_for_appending) open_for_appending = native::open_for_appending;
  decltype(&native::cut_file) cut_file = native::cut_file;
  decltype(&native::rewind_file) rewind_file = native::rewind_file;
  decltype(&native::lock_file) lock_file = native::lock_file;
  decltype(&native::sync_file) sync_file = native::sync_file;
  decltype(&native::split_path) split_path = native::split_path;
  decltype(&native::open_folder) open_folder = native::open_folder;
  decltype(&native::sync_folder) sync_folder = native::sync_folder;
  decltype(&native::sync_folder_of) sync_folder_of = native::sync_folder_of;
  decltype(&native::names_stay) names_stay = native::names_stay;
  decltype(&native::links_are_the_systems) links_are_the_systems = native::links_are_the_systems;
  decltype(&native::look_at_path) look_at_path = native::look_at_path;
  decltype(&native::look_at) look_at = native::look_at;
  decltype(&native::follow_link) follow_link = native::follow_link;
  decltype(&native::open_to_look) open_to_look = native::open_to_look;
  decltype(&native::may_write) may_write = native::may_write;
  decltype(&native::renames_over) renames_over = native::renames_over;
  decltype(&native::names_own_descriptor) names_own_descriptor = native::names_own_descriptor;
  decltype(&native::working_folder) working_folder = native::working_folder;
  decltype(&native::full_path_name) full_path_name = native::full_path_name;
  decltype(&native::is_device_name) is_device_name = native::is_device_name;
  decltype(&native::open_anew) open_anew = native::open_anew;
  decltype(&native::create_unnamed_file) create_unnamed_file = native::create_unnamed_file;
  decltype(&native::name_new_file) name_new_file = native::name_new_file;
  decltype(&native::create_new_file) create_new_file = native::create_new_file;
  decltype(&native::copy_owner_mode_and_attributes) copy_owner_mode_and_attributes =
      native::copy_owner_mode_and_attributes;
  decltype(&native::close_new_file) close_new_file = native::close_new_file;
  decltype(&native::rename_over) rename_over = native::rename_over;
  decltype(&native::rename_to_free_name) rename_to_free_name = native::rename_to_free_name;
  decltype(&native::remove_name) remove_name = native::remove_name;
  decltype(&native::backing_file_of) backing_file_of = native::backing_file_of;
  decltype(&native::open_device) open_device = native::open_device;
  decltype(&native::open_in_place) open_in_place = native::open_in_place;
  decltype(&native::create_scratch_file) create_scratch_file = native::create_scratch_file;
  decltype(&native::scratch_folder) scratch_folder = native::scratch_folder;
  // The process: its streams, its command line, its window and its signals.
  decltype(&native::prepare_process) prepare_process = native::prepare_process;
  decltype(&native::open_own_descriptor) open_own_descriptor = native::open_own_descriptor;
  decltype(&native::own_descriptor_identity) own_descriptor_identity =
      native::own_descriptor_identity;
  decltype(&native::write_console) write_console = native::write_console;
  decltype(&native::console_text) console_text = native::console_text;
  decltype(&native::output_and_error_share_terminal) output_and_error_share_terminal =
      native::output_and_error_share_terminal;
  decltype(&native::command_line) command_line = native::command_line;
  decltype(&native::console_of_its_own) console_of_its_own = native::console_of_its_own;
  decltype(&native::window_opened_by_a_person) window_opened_by_a_person =
      native::window_opened_by_a_person;
  decltype(&native::wait_for_key) wait_for_key = native::wait_for_key;
  decltype(&native::text_of_system_code_page) text_of_system_code_page =
      native::text_of_system_code_page;
  decltype(&native::local_date_and_time) local_date_and_time = native::local_date_and_time;
  decltype(&native::hold_signals) hold_signals = native::hold_signals;
  decltype(&native::release_signals) release_signals = native::release_signals;
  decltype(&native::remove_at_signal) remove_at_signal = native::remove_at_signal;
  decltype(&native::forget_at_signal) forget_at_signal = native::forget_at_signal;
};

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the tests' seam
extern System system;

}  // namespace platform
