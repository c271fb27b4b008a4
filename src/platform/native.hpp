// The system's own calls behind each function of files.hpp and process.hpp, one
// implementation per system (files_linux.cpp, process_linux.cpp, files_windows.cpp,
// process_windows.cpp). Nothing but the table of system.cpp calls them: everything
// above reaches them through the functions of files.hpp and process.hpp.
#pragma once

#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"
#include "platform/process.hpp"

namespace platform::native {

Error close_file(File& file);
FileIdentity identity_of(const File& file);
Entry entry_of(const File& file);
Error look_at_file(const File& file, Entry& entry);
Error version_of(const File& file, FileVersion& version);
Error open_for_reading(const char* path, File& file, FileVersion& version);
Error lock_for_reading(const File& file);
ReadResult read_bytes(const File& file, std::span<char> buffer);
std::vector<std::string> folder_names(const std::string& path,
                                      const std::function<bool(std::string_view)>& wanted);
Error write_bytes(const File& file, std::span<const char> bytes);
Error open_for_appending(const char* path, File& file);
Error cut_file(const File& file);
Error rewind_file(const File& file);
Error lock_file(const File& file, bool wait);
Error sync_file(const File& file);
Error split_path(const std::string& path, std::string& folder, std::string& name);
Error open_folder(const Folder* base, const std::string& path, Folder& folder);
Error sync_folder(const Folder& folder);
Error sync_folder_of(const File& file);
bool names_stay(const Folder& folder);
bool links_are_the_systems(const Folder& folder);
Error look_at_path(const char* path, Entry& entry);
Error look_at(const Folder& folder, const std::string& name, Entry& entry);
Error follow_link(const Folder& folder, const std::string& name, std::string& target);
Error open_to_look(const Folder& folder, const std::string& name, bool regular_file, File& file);
Error may_write(const Folder& folder, const File& existing);
bool renames_over(const Folder& folder, const File& existing);
bool names_own_descriptor(const Folder& folder, const std::string& name, int& number);
std::string working_folder();
std::string full_path_name(const std::string& path);
bool is_device_name(const char* path);
Error open_anew(const File& file, File& own);
Error create_unnamed_file(const Folder& folder, bool private_file, File& file);
Error name_new_file(const Folder& folder, const File& file, const std::string& name);
Error create_new_file(const Folder& folder, const std::string& name, bool private_file, File& file);
void copy_owner_mode_and_attributes(const File& existing, const File& file);
Error close_new_file(File& file);
Error rename_over(const Folder& folder, const std::string& from, const std::string& to);
Error rename_to_free_name(const Folder& folder, const std::string& from, const std::string& to);
Error remove_name(const Folder& folder, const std::string& name);
Error backing_file_of(const File& device, FileIdentity& backing);
Error open_device(const char* path, File& file);
Error open_in_place(const Folder& folder, const std::string& name, bool wait,
                    bool follow_systems_link, File& file);
Error create_scratch_file(File& file);
std::string scratch_folder();
// On Linux, one zero-timeout poll finds which of descriptors 0 to 2 are closed, with fcntl asked
// for each one should poll fail. Each closed one gets /dev/null opened into it, since open takes
// the lowest free number, and is recorded. SIGPIPE and SIGXFSZ are then ignored.
void prepare_process();
// On Linux, a stream recorded as closed, or a descriptor open read-only, gives EBADF. Otherwise
// the File is a close-on-exec copy numbered 3 or higher, so closing it leaves the process's own
// number open.
Error open_own_descriptor(int number, File& file);
bool own_descriptor_identity(int number, FileIdentity& identity);
// On Linux, writes again after a partial write or EINTR, and stops without a word on any other
// error or a write of zero bytes.
void write_console(Stream stream, std::string_view bytes);
std::string console_text(Stream stream, std::string_view text);
// On Linux, true only when both are terminals with the same st_rdev, so two different terminals
// give false.
bool output_and_error_share_terminal();
// On Linux, the pointers are taken only once every value is in place, so that no later
// emplace_back can move a string they point into.
Arguments command_line(int argc, char** argv);
bool console_of_its_own();
bool window_opened_by_a_person(bool under_batch_file);
void wait_for_key(std::chrono::seconds limit);
std::string text_of_system_code_page(std::string_view bytes);
std::string local_date_and_time();
// On Linux, the mask is set by the raw system call for all 64 bits. The saved mask leaves out the
// library's two signals while remove_at_signal holds them, so release_signals keeps them held.
bool hold_signals();
void release_signals();
// On Linux, a name of 256 bytes or more is not watched. The handler removes the name only while
// its device and inode still match, then restores the earlier action and raises the signal again.
void remove_at_signal(const Folder& folder, const std::string& name, FileIdentity identity);
// The folder is cleared first, so a later signal removes nothing.
void forget_at_signal();

}  // namespace platform::native
