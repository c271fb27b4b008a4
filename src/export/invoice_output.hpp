// The invoice text file: bytes collected in a large buffer and written in blocks to a
// file that takes the output path's place only when the invoice is complete.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "platform/files.hpp"

namespace invoice_export {

constexpr std::size_t kOutputBufferSize = std::size_t{64} * 1024;
constexpr std::string_view kLineEnd = "\r\n";

struct InvoiceOutput {
  platform::OutputFile file;
  std::string_view path;  // as the caller gave it, for messages
  std::array<char, kOutputBufferSize> buffer{};
  std::size_t used = 0;
  platform::Error error;  // the first failed write; nothing more is attempted
};

// Follows path to where the invoice will go; creates nothing yet. On failure the
// error says why.
platform::Error prepare_invoice_output(InvoiceOutput& output, const char* path);

// Creates the file the invoice is written to.
platform::Error create_invoice_output(InvoiceOutput& output);

// Whether file is the output's target, or the file the invoice is written to.
bool is_output(const InvoiceOutput& output, const platform::FileIdentity& file);

// Appends text when the buffer is full: writes the buffer out first.
void put_overflowing(InvoiceOutput& output, std::string_view text);

// Appends text; the common case, text that fits in what is left of the buffer, is a
// copy and nothing more.
inline void put(InvoiceOutput& output, std::string_view text) {
  if (text.size() <= output.buffer.size() - output.used) {
    // std::copy, unlike memcpy, may be given the null pointer of an empty text.
    std::copy(text.begin(), text.end(), output.buffer.data() + output.used);
    output.used += text.size();
    return;
  }
  put_overflowing(output, text);
}

inline void put_line(InvoiceOutput& output, std::string_view text) {
  put(output, text);
  put(output, kLineEnd);
}

// Makes room for count more bytes, writing out what the buffer holds first when they
// would not fit, and returns where they go; count is at most the buffer's size. The
// caller writes at most count bytes there and then hands the end of what it wrote to
// advance_to. A whole section goes out this way with one check of the room.
char* reserve(InvoiceOutput& output, std::size_t count);

inline void advance_to(InvoiceOutput& output, const char* end) {
  output.used = static_cast<std::size_t>(end - output.buffer.data());
}

// Copies text to out, in room reserved for it, and returns the end of the copy.
inline char* append(char* out, std::string_view text) {
  // std::copy, unlike memcpy, may be given the null pointer of an empty text.
  return std::copy(text.begin(), text.end(), out);
}

struct AppendedValue {
  char* end;
  bool line_break_replaced;  // for the caller to warn
};

// Copies a value taken from a table to out, in room reserved for all of stored: the
// bytes up to the first NUL, which ends a stored value. A CR or LF byte would end its
// line and let the rest pass for lines of the file's own, so each goes out as a space,
// and the value keeps its length.
AppendedValue append_value(char* out, std::string_view stored);

// As append_value, into the buffer. True when a line break had to become a space.
inline bool put_value(InvoiceOutput& output, std::string_view stored) {
  const AppendedValue appended = append_value(reserve(output, stored.size()), stored);
  advance_to(output, appended.end);
  return appended.line_break_replaced;
}

// Writes what is buffered, closes the file and puts it in place of the output path.
// On failure the output path is left as it was, and the error says why.
platform::Error finish_invoice_output(InvoiceOutput& output);

// Drops the invoice: the output path is left as it was.
void abandon_invoice_output(InvoiceOutput& output);

}  // namespace invoice_export
