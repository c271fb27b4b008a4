// The process as the operating system starts it: its standard streams, its command
// line and its signals. One implementation per system (process_linux.cpp,
// process_windows.cpp), chosen by the build.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"

namespace platform {

// Makes the process safe to run before it opens anything: a standard stream the
// caller closed is reopened on the null device, so that no file the program opens
// takes its number (and is remembered as closed, see open_own_descriptor); a write to
// a closed pipe is an error to report, not a signal that ends the program; the console
// passes bytes through untranslated.
void prepare_process();

// A handle of its own to what the process's descriptor number (1: standard output)
// holds, to be written as it is: where it stands, appending where it was opened to
// append. A standard stream the caller closed is no place to write, as for any other
// program (EBADF), though prepare_process put the null device under its number.
Error open_own_descriptor(int number, File& file);

// Which file the process's descriptor number holds; false when it holds none.
bool own_descriptor_identity(int number, FileIdentity& identity);

enum class Stream { out, err };

// Writes bytes to standard output or error as they are; a console that cannot take
// them has nowhere to report that either.
void write_console(Stream stream, std::string_view bytes);

// UTF-8 text from the system (a file name, the system's words for an error) as the
// stream should receive it. On Windows a console shows bytes in its output code page
// (852 on a Polish one), so the text is converted to that page, a letter it lacks
// becoming "?"; a file or pipe receives UTF-8, as on every other system.
std::string console_text(Stream stream, std::string_view text);

// The line end of the system's own text files: LF, or CR LF on Windows. --help,
// --version and the lines on standard error end so; the lines scripts read on
// standard output end with CR LF everywhere.
std::string_view text_line_end();

// Whether standard output and standard error are the same terminal (console window),
// where a line on one continues a line the other left open.
bool output_and_error_share_terminal();

// The command line, each argument as the system's file functions take it back (on
// Windows UTF-8, whatever the console's code page), behind pointers for argv.
struct Arguments {
  std::vector<std::string> values;
  std::vector<const char*> pointers;  // into values, ending with a null
};
Arguments command_line(int argc, char** argv);

// Whether the process has its console window to itself: started by a double-click in
// Windows' Explorer, or by another program in a window of its own, which closes as
// soon as the program ends. Never elsewhere.
bool console_of_its_own();

// Whether a person opened the window the program runs in, so that someone may be there
// to read it before it closes: the window holds the program alone (or, under_batch_file,
// the program and the command interpreter running the batch file that started it),
// Windows' Explorer started it, as a double-click does, and standard input is the
// window, where a key can be pressed. A window that another program or a scheduled
// task opened has nobody to read it. Never elsewhere.
bool window_opened_by_a_person(bool under_batch_file);

// Waits until a key is pressed in the process's console, for limit at most; at once
// when standard input is no console.
void wait_for_key(std::chrono::seconds limit);

// Text in the system's own code page for text files (Windows' "ANSI", 1250 on a Polish
// Windows, as Notepad may save it) as UTF-8; elsewhere the bytes as they are, as file
// names are.
std::string text_of_system_code_page(std::string_view bytes);

// The local date and time, as a log gives them: "2026-12-13 11:22:28".
std::string local_date_and_time();

// Whether "/?" asks for help here and "/x" is an option, as on Windows.
bool slash_options();

// Holds back every signal that can be held (on Windows, Ctrl+C and Ctrl+Break) until
// release_signals, or to the end of the process: what comes meanwhile waits, and
// whatever is still waiting when the process ends is dropped. True when this call held
// them, false when they were held already (and a caller holding them for a moment
// then leaves them held).
bool hold_signals();
void release_signals();

// Until forget_at_signal, a signal that ends the process first removes the name name
// in folder, if it still names the file identity: a temporary file the run created.
// A signal the caller chose to ignore (nohup) stays ignored. The two signals the C
// library keeps for itself (32 and 33), which no handler of the program may take, are
// held back meanwhile: they end the run once the file is gone, or never, once the
// invoice is in place. On Windows, which removes such a file with its last handle,
// nothing is to do.
void remove_at_signal(const Folder& folder, const std::string& name, FileIdentity identity);
void forget_at_signal();

}  // namespace platform
