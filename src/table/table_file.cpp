// Opens a dBASE table file, decodes its header and field descriptors, and hands out
// its records one after another.
#include "table/table_file.hpp"

#include <algorithm>
#include <utility>

namespace table {
namespace {

std::uint32_t byte_at(const char* p, std::size_t index) {
  return static_cast<unsigned char>(p[index]);
}

std::uint16_t read_u16le(const char* p) {
  return static_cast<std::uint16_t>(byte_at(p, 0) | byte_at(p, 1) << 8);
}

std::uint32_t read_u32le(const char* p) {
  return byte_at(p, 0) | byte_at(p, 1) << 8 | byte_at(p, 2) << 16 | byte_at(p, 3) << 24;
}

// Reads into bytes what the file has, up to its size; true unless reading failed.
bool read_into(TableFile& table, std::span<char> bytes, std::size_t& count) {
  const platform::ReadResult read = platform::read_bytes(table.file, bytes);
  count = read.count;
  table.bytes_read += read.count;
  table.read_error = read.error;
  return !read.error;
}

// The file's size by its header: header, descriptors and the records it counts, at
// least one.
std::uint64_t promised_size(const TableHeader& header) {
  const std::uint64_t records = std::uint64_t{header.record_count} * header.record_length;
  return header.header_length + std::max<std::uint64_t>(records, header.record_length);
}

// The field count a header length implies: (header length - 33) >> 5. Writers that
// put a longer block after the terminator (the FoxPro backlink) get extra all-zero
// descriptors, which match no name and have width 0.
std::uint16_t field_count_for(std::uint16_t header_length) {
  return static_cast<std::uint16_t>((std::uint32_t{header_length} - kMinHeaderLength) >> 5);
}

}  // namespace

TableHeader decode_header(std::span<const char, kHeaderSize> bytes) {
  TableHeader header;
  header.record_count = read_u32le(bytes.data() + kRecordCountAt);
  header.header_length = read_u16le(bytes.data() + kHeaderLengthAt);
  header.record_length = read_u16le(bytes.data() + kRecordLengthAt);
  header.language_driver = static_cast<std::uint8_t>(bytes[kLanguageDriverAt]);
  return header;
}

FieldDescriptor decode_descriptor(std::span<const char, kDescriptorSize> bytes) {
  FieldDescriptor descriptor;
  std::copy_n(bytes.begin(), kFieldNameSize, descriptor.name);
  descriptor.type = bytes[kFieldTypeAt];
  descriptor.width = static_cast<std::uint8_t>(bytes[kFieldWidthAt]);
  descriptor.decimals = static_cast<std::uint8_t>(bytes[kFieldDecimalsAt]);
  return descriptor;
}

OpenedTable open_table(const char* file_name) {
  OpenedTable opened;
  TableFile& table = opened.table;
  opened.error = platform::open_for_reading(file_name, table.file, table.version);
  if (!opened.error) opened.error = platform::lock_for_reading(table.file);
  if (opened.error) {
    opened.status = OpenStatus::cannot_open;
    return opened;
  }

  // The header, the descriptors and the first records come in one read: as much of
  // the file as its size tells, up to kFirstReadBlockSize (all of it for the usual
  // invoice), or that much where the system tells no size.
  const std::uint64_t size = table.version.size;
  table.block_size = size >= kHeaderSize && size < kFirstReadBlockSize
                         ? static_cast<std::size_t>(size)
                         : kFirstReadBlockSize;
  table.block = std::make_unique_for_overwrite<char[]>(table.block_size);
  std::size_t count = 0;
  if (!read_into(table, {table.block.get(), table.block_size}, count)) {
    opened.status = OpenStatus::read_failed;
    opened.error = table.read_error;
    return opened;
  }
  // A short read leaves the rest zero: a truncated file shows up as a damaged header
  // or as a missing first record.
  if (count < kHeaderSize) std::fill(table.block.get() + count, table.block.get() + kHeaderSize, 0);
  table.header = decode_header(std::span<const char, kHeaderSize>(table.block.get(), kHeaderSize));
  if (table.header.header_length < kMinHeaderLength || table.header.record_length == 0) {
    opened.status = OpenStatus::damaged_header;
    return opened;
  }

  // The block holds the descriptors, terminator and trailer and at least the first
  // record, so that the records start at the header length whatever the writer put
  // after the terminator: a longer header, or a file shorter than its header says,
  // takes a larger block and one more read.
  const std::size_t header_length = table.header.header_length;
  const std::size_t needed = header_length + table.header.record_length;
  if (table.block_size < needed) {
    // Only a read that filled its block may have left more to read.
    const bool more_to_read = count == table.block_size;
    auto larger = std::make_unique_for_overwrite<char[]>(needed);
    std::copy(table.block.get(), table.block.get() + count, larger.get());
    table.block = std::move(larger);
    table.block_size = needed;
    if (more_to_read) {
      std::size_t more = 0;
      if (!read_into(table, {table.block.get() + count, needed - count}, more)) {
        opened.status = OpenStatus::read_failed;
        opened.error = table.read_error;
        return opened;
      }
      count += more;
    }
  }
  if (count < header_length)
    std::fill(table.block.get() + count, table.block.get() + header_length, 0);
  table.field_count = field_count_for(table.header.header_length);
  table.descriptors = std::make_unique<FieldDescriptor[]>(table.field_count);
  for (std::size_t i = 0; i < table.field_count; ++i) {
    table.descriptors[i] = decode_descriptor(std::span<const char, kDescriptorSize>(
        table.block.get() + kHeaderSize + i * kDescriptorSize, kDescriptorSize));
  }
  table.block_used = std::min(count, header_length);
  table.block_filled = count;
  opened.status = OpenStatus::ok;
  return opened;
}

bool table_unchanged(const TableFile& table, platform::Error& error) {
  platform::FileVersion now;
  error = platform::version_of(table.file, now);
  return !error && now == table.version;
}

bool refill_and_read_record_chunk(TableFile& table, RecordChunk& chunk) {
  // Keep the unread tail, then fill the block behind it. The block holds a whole
  // record, so after one refill the record fits unless the file has ended.
  const std::size_t length = table.header.record_length;
  const std::size_t tail = table.block_filled - table.block_used;
  char* const from = table.block.get() + table.block_used;
  if (table.block_size < kReadBlockSize &&
      table.bytes_read >= std::min(kLargeTableSize, promised_size(table.header))) {
    auto larger = std::make_unique_for_overwrite<char[]>(kReadBlockSize);
    std::copy(from, from + tail, larger.get());
    table.block = std::move(larger);
    table.block_size = kReadBlockSize;
  } else {
    std::copy(from, from + tail, table.block.get());
  }
  char* const block = table.block.get();
  table.block_used = 0;
  std::size_t count = 0;
  const bool read = read_into(table, {block + tail, table.block_size - tail}, count);
  table.block_filled = tail + count;
  if (!read || table.block_filled < length) return false;
  chunk = {block, length};
  table.block_used = length;
  return true;
}

}  // namespace table
