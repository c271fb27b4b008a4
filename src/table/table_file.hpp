// Opens a dBASE table file, decodes its header and field descriptors, and hands out
// its records one after another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/files.hpp"

namespace table {

// Table header, the first 32 bytes of the file (integers little-endian):
//   offset size
//        0    1  version byte                                    not read
//        1    3  date of last update                             not read
//        4    4  record count, unsigned (0 to 4,294,967,295)     positions table only
//        8    2  header length, unsigned: everything before the first record
//       10    2  record length, unsigned, deletion flag included
//       12   17  reserved                                        not read
//       29    1  language driver: the code page of the texts     --to-code alone
//       30    2  reserved                                        not read
// Field descriptors follow from offset 32, 32 bytes each, in record order:
//        0   11  field name, NUL-terminated and NUL-filled
//       11    1  type letter (C, N, D, ...)                      kept, not used
//       16    1  field width in bytes, unsigned
//       17    1  decimal count                                   kept, not used
// After the descriptors comes the terminator 0x0D and whatever else the writer put
// there (nothing more in dBASE III, one more byte in some writers, a 263-byte backlink
// in Visual FoxPro); the header length says where it ends. Record k starts at
// header length + k * record length. Record byte 0 is the deletion flag (a space, or
// '*' for a deleted record, which is read like any other); the fields follow, each
// exactly its width.
constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;
constexpr std::size_t kRecordCountAt = 4;
constexpr std::size_t kHeaderLengthAt = 8;
constexpr std::size_t kRecordLengthAt = 10;
constexpr std::size_t kLanguageDriverAt = 29;
constexpr std::size_t kFieldNameSize = 11;
constexpr std::size_t kFieldTypeAt = 11;
constexpr std::size_t kFieldWidthAt = 16;
constexpr std::size_t kFieldDecimalsAt = 17;

// A field's text is at most kMaxFieldText bytes (a descriptor's width is one byte);
// a buffer for it and its NUL holds kFieldTextSize.
constexpr std::size_t kFieldTextSize = 256;
constexpr std::size_t kMaxFieldText = kFieldTextSize - 1;

// The smallest header length that holds a header and the terminator byte.
constexpr std::uint16_t kMinHeaderLength = kHeaderSize + 1;

struct TableHeader {
  std::uint32_t record_count = 0;
  std::uint16_t header_length = 0;
  std::uint16_t record_length = 0;
  std::uint8_t language_driver = 0;  // 0 when the writer named no code page
};

struct FieldDescriptor {
  char name[kFieldNameSize] = {};  // not NUL-terminated when all 11 bytes are used
  char type = 0;
  std::uint8_t width = 0;
  std::uint8_t decimals = 0;
};

// Records are read from the file in blocks. Larger blocks mean fewer reads, but every
// page of a block costs a page fault when first used, which on a virtual machine may
// cost as much as ten reads. So a table's block holds the whole file where its size
// is at most 32 KiB, read in one call with the header, and otherwise 32 KiB (more where
// the header and the first record need it); it grows to 128 KiB, enough for the
// longest record, once the table has proved large (4 MiB read) or holds more than its
// header promised.
constexpr std::size_t kFirstReadBlockSize = std::size_t{32} * 1024;
constexpr std::size_t kReadBlockSize = std::size_t{128} * 1024;
constexpr std::uint64_t kLargeTableSize = std::uint64_t{4} * 1024 * 1024;
static_assert(kReadBlockSize >= 65535, "a block must hold the longest record");

struct TableFile {
  platform::File file;
  platform::FileVersion version;  // which file it is, whatever name reached it, and its
                                  // version when it was opened
  TableHeader header;
  std::unique_ptr<FieldDescriptor[]> descriptors;
  std::uint16_t field_count = 0;
  // Bytes read ahead from the file: block[block_used, block_filled) are next.
  std::unique_ptr<char[]> block;
  std::size_t block_size = 0;
  std::size_t block_used = 0;
  std::size_t block_filled = 0;
  std::uint64_t bytes_read = 0;  // from the file so far, header and descriptors too
  platform::Error read_error;    // set when a read failed rather than met the end
};

// One record's bytes, exactly record length of them; byte 0 is the deletion flag. A
// view into the table's read block, valid until the next record is read.
using RecordChunk = std::span<const char>;

enum class OpenStatus {
  ok,
  cannot_open,     // error says why
  read_failed,     // the header could not be read; error says why
  damaged_header,  // header length below 33 or record length 0: no record can be located
};

struct OpenedTable {
  OpenStatus status = OpenStatus::cannot_open;
  platform::Error error;
  TableFile table;
};

TableHeader decode_header(std::span<const char, kHeaderSize> bytes);
FieldDescriptor decode_descriptor(std::span<const char, kDescriptorSize> bytes);

// Opens the table (a regular file) for reading, under a shared lock that keeps out a
// writer's (in_use, as a table held by another program, while a writer holds one), and
// leaves it at the first record, having read the descriptors and the first block of
// records in one go. A file shorter than its header or descriptors is not refused
// here: the missing bytes read as zero and the first record read comes up short.
OpenedTable open_table(const char* file_name);

// Whether the table is still the version it was when opened, so that what was read of
// it is one version; false with error set when it cannot be told.
bool table_unchanged(const TableFile& table, platform::Error& error);

// read_record_chunk when the block holds too little of the next record: keeps what
// it holds, reads more behind it, then points chunk at the record.
bool refill_and_read_record_chunk(TableFile& table, RecordChunk& chunk);

// Points chunk at the next record. False when fewer than record length bytes are
// left, which is the end of the table (the partial record is not to be used), or
// when reading failed (read_error says why). The file is read a block at a time, so
// most records cost neither a call nor a copy; inline for those.
inline bool read_record_chunk(TableFile& table, RecordChunk& chunk) {
  const std::size_t length = table.header.record_length;
  if (table.block_filled - table.block_used < length) {
    return refill_and_read_record_chunk(table, chunk);
  }
  chunk = {table.block.get() + table.block_used, length};
  table.block_used += length;
  return true;
}

inline std::span<const FieldDescriptor> table_fields(const TableFile& table) {
  return {table.descriptors.get(), table.field_count};
}

}  // namespace table
