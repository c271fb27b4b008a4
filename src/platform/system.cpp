// The table of the system's calls, and the functions of files.hpp and process.hpp, each
// of which calls its entry.
#include "platform/system.hpp"

namespace platform {

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the tests' seam
System system;

Error close_file(File& file) { return system.close_file(file); }

FileIdentity identity_of(const File& file) { return system.identity_of(file); }

Entry entry_of(const File& file) { return system.entry_of(file); }

Error look_at_file(const File& file, Entry& entry) { return system.look_at_file(file, entry); }

Error version_of(const File& file, FileVersion& version) {
  return system.version_of(file, version);
}

Error open_for_reading(const char* path, File& file, FileVersion& version) {
  return system.open_for_reading(path, file, version);
}

Error lock_for_reading(const File& file) { return system.lock_for_reading(file); }

ReadResult read_bytes(const File& file, std::span<char> buffer) {
  return system.read_bytes(file, buffer);
}

std::vector<std::string> folder_names(const std::string& path,
                                      const std::function<bool(std::string_view)>& wanted) {
  return system.folder_names(path, wanted);
}

Error write_bytes(const File& file, std::span<const char> bytes) {
  return system.write_bytes(file, bytes);
}

Error open_for_appending(const char* path, File& file) {
  return system.open_for_appending(path, file);
}

Error cut_file(const File& file) { return system.cut_file(file); }

Error rewind_file(const File& file) { return system.rewind_file(file); }

Error lock_file(const File& file, bool wait) { return system.lock_file(file, wait); }

Error sync_file(const File& file) { return system.sync_file(file); }

Error split_path(const std::string& path, std::string& folder, std::string& name) {
  return system.split_path(path, folder, name);
}

Error open_folder(const Folder* base, const std::string& path, Folder& folder) {
  return system.open_folder(base, path, folder);
}

Error sync_folder(const Folder& folder) { return system.sync_folder(folder); }

Error sync_folder_of(const File& file) { return system.sync_folder_of(file); }

bool names_stay(const Folder& folder) { return system.names_stay(folder); }

bool links_are_the_systems(const Folder& folder) { return system.links_are_the_systems(folder); }

Error look_at_path(const char* path, Entry& entry) { return system.look_at_path(path, entry); }

Error look_at(const Folder& folder, const std::string& name, Entry& entry) {
  return system.look_at(folder, name, entry);
}

Error follow_link(const Folder& folder, const std::string& name, std::string& target) {
  return system.follow_link(folder, name, target);
}

Error open_to_look(const Folder& folder, const std::string& name, bool regular_file, File& file) {
  return system.open_to_look(folder, name, regular_file, file);
}

Error may_write(const Folder& folder, const File& existing) {
  return system.may_write(folder, existing);
}

bool renames_over(const Folder& folder, const File& existing) {
  return system.renames_over(folder, existing);
}

bool names_own_descriptor(const Folder& folder, const std::string& name, int& number) {
  return system.names_own_descriptor(folder, name, number);
}

std::string working_folder() { return system.working_folder(); }

std::string full_path_name(const std::string& path) { return system.full_path_name(path); }

bool is_device_name(const char* path) { return system.is_device_name(path); }

Error open_anew(const File& file, File& own) { return system.open_anew(file, own); }

Error create_unnamed_file(const Folder& folder, bool private_file, File& file) {
  return system.create_unnamed_file(folder, private_file, file);
}

Error name_new_file(const Folder& folder, const File& file, const std::string& name) {
  return system.name_new_file(folder, file, name);
}

Error create_new_file(const Folder& folder, const std::string& name, bool private_file,
                      File& file) {
  return system.create_new_file(folder, name, private_file, file);
}

void copy_owner_mode_and_attributes(const File& existing, const File& file) {
  system.copy_owner_mode_and_attributes(existing, file);
}

Error close_new_file(File& file) { return system.close_new_file(file); }

Error rename_over(const Folder& folder, const std::string& from, const std::string& to) {
  return system.rename_over(folder, from, to);
}

Error rename_to_free_name(const Folder& folder, const std::string& from, const std::string& to) {
  return system.rename_to_free_name(folder, from, to);
}

Error remove_name(const Folder& folder, const std::string& name) {
  return system.remove_name(folder, name);
}

Error backing_file_of(const File& device, FileIdentity& backing) {
  return system.backing_file_of(device, backing);
}

Error open_device(const char* path, File& file) { return system.open_device(path, file); }

Error open_in_place(const Folder& folder, const std::string& name, bool wait,
                    bool follow_systems_link, File& file) {
  return system.open_in_place(folder, name, wait, follow_systems_link, file);
}

Error create_scratch_file(File& file) { return system.create_scratch_file(file); }

std::string scratch_folder() { return system.scratch_folder(); }

void prepare_process() { system.prepare_process(); }

Error open_own_descriptor(int number, File& file) {
  return system.open_own_descriptor(number, file);
}

bool own_descriptor_identity(int number, FileIdentity& identity) {
  return system.own_descriptor_identity(number, identity);
}

void write_console(Stream stream, std::string_view bytes) { system.write_console(stream, bytes); }

std::string console_text(Stream stream, std::string_view text) {
  return system.console_text(stream, text);
}

bool output_and_error_share_terminal() { return system.output_and_error_share_terminal(); }

Arguments command_line(int argc, char** argv) { return system.command_line(argc, argv); }

bool console_of_its_own() { return system.console_of_its_own(); }

bool window_opened_by_a_person(bool under_batch_file) {
  return system.window_opened_by_a_person(under_batch_file);
}

void wait_for_key(std::chrono::seconds limit) { system.wait_for_key(limit); }

std::string text_of_system_code_page(std::string_view bytes) {
  return system.text_of_system_code_page(bytes);
}

std::string local_date_and_time() { return system.local_date_and_time(); }

bool hold_signals() { return system.hold_signals(); }

void release_signals() { system.release_signals(); }

void remove_at_signal(const Folder& folder, const std::string& name, FileIdentity identity) {
  system.remove_at_signal(folder, name, identity);
}

void forget_at_signal() { system.forget_at_signal(); }

}  // namespace platform
