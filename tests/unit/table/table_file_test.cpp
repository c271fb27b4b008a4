// Reading headers, descriptors and records of table files.
#include "table/table_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "table_builder.hpp"
#include "temp_folder.hpp"

namespace {

using fixture::Table;

// Records are 1 + 3 + 6 = 10 bytes; 123.45 fills its field exactly, while xy is padded after it
// and -7.9 before it, as the record tests expect.
Table two_field_table() {
  Table table;
  table.fields = {{"NAZWA", 'C', 3}, {"WART", 'N', 6, 2}};  // a number as the last field
  table.records = {{"abc", "123.45"}, {"xy", "-7.9"}};
  return table;
}

// When read_record_chunk returns false, read_error tells <error> from <end>; callers pass the same
// chunk to every call.
std::string read_record(table::TableFile& file, table::RecordChunk& chunk) {
  if (!table::read_record_chunk(file, chunk)) return file.read_error ? "<error>" : "<end>";
  return {chunk.begin(), chunk.end()};
}

// folder is declared first, so it is destroyed after opened.
struct OpenedFile {
  fixture::TempFolder folder;
  table::OpenedTable opened;
};

// Writes the bytes as t.dbf in the folder and keeps open_table's result; each caller checks the
// status itself.
void open_bytes(OpenedFile& file, std::string_view bytes) {
  const auto path = file.folder.path / "t.dbf";
  fixture::write_file(path, bytes);
  file.opened = table::open_table(path.string().c_str());
}

TEST(TableFile, RecordsStartAtTheHeaderLengthWhateverTheTrailer) {
  // Only the trailer changes, so the header length changes with it, and the first record must
  // still start exactly there.
  for (const std::size_t trailer :
       {fixture::kDbase3Trailer, fixture::kTwoByteTrailer, fixture::kFoxProTrailer}) {
    SCOPED_TRACE(trailer);
    Table source = two_field_table();
    source.trailer_length = trailer;
    OpenedFile file;
    open_bytes(file, fixture::table_bytes(source));
    ASSERT_EQ(file.opened.status, table::OpenStatus::ok);
    table::TableFile& opened = file.opened.table;
    table::RecordChunk chunk;
    // The whole record, deletion flag first and the last field complete.
    EXPECT_EQ(read_record(opened, chunk), " abc123.45");
    EXPECT_EQ(read_record(opened, chunk), " xy   -7.9");
    EXPECT_EQ(read_record(opened, chunk), "<end>");
  }
}

TEST(TableFile, DecodesHeaderAndDescriptors) {
  Table source = two_field_table();
  source.record_count = 0xFFFFFFFFU;
  OpenedFile file;
  open_bytes(file, fixture::table_bytes(source));
  ASSERT_EQ(file.opened.status, table::OpenStatus::ok);
  const table::TableFile& opened = file.opened.table;
  EXPECT_EQ(opened.header.record_count, 4294967295U);  // unsigned, as dBASE defines it
  // 32 header bytes, 32 per descriptor and a two-byte trailer: 98.
  EXPECT_EQ(opened.header.header_length, 32 + 2 * 32 + 2);
  EXPECT_EQ(opened.header.record_length, 10);
  ASSERT_EQ(opened.field_count, 2);
  EXPECT_STREQ(opened.descriptors[1].name, "WART");
  EXPECT_EQ(opened.descriptors[1].type, 'N');
  EXPECT_EQ(opened.descriptors[1].width, 6);
  EXPECT_EQ(opened.descriptors[1].decimals, 2);
}

// The field count follows from the header length alone, (length - 33) / 32: a header
// of one or two trailer bytes, or a longer block after the terminator, whose extra
// descriptors are all zero and match no name.
TEST(TableFile, FieldCountComesFromTheHeaderLength) {
  struct Case {
    std::uint16_t header_length;
    std::uint16_t field_count;
  };
  // 65,535 gives (65,535 - 33) / 32 = 65,502 / 32, rounded down to 2,046; 64 gives 31 / 32, so
  // none.
  constexpr Case kCases[] = {{33, 0}, {64, 0}, {65, 1}, {66, 1}, {97, 2}, {98, 2}, {65535, 2046}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.header_length);
    // Zeros but for the two lengths, and no records, so every descriptor read is all zero.
    std::string bytes(c.header_length, '\0');
    fixture::put_u16le(bytes, table::kHeaderLengthAt, c.header_length);
    fixture::put_u16le(bytes, table::kRecordLengthAt, 1);
    OpenedFile file;
    open_bytes(file, bytes);
    ASSERT_EQ(file.opened.status, table::OpenStatus::ok);
    EXPECT_EQ(file.opened.table.field_count, c.field_count);
  }
}

TEST(TableFile, UnusableHeadersAreRefused) {
  struct Case {
    const char* what;
    std::uint16_t header_length;
    std::uint16_t record_length;
    table::OpenStatus status;
  };
  // Header lengths below 33 and a record length of 0 are refused; 33 opens with no fields although
  // two descriptors still follow in the bytes.
  const Case kCases[] = {
      {"header length 0", 0, 10, table::OpenStatus::damaged_header},
      {"header length 32", 32, 10, table::OpenStatus::damaged_header},
      {"record length 0", 98, 0, table::OpenStatus::damaged_header},
      {"header length 33, no fields", 33, 10, table::OpenStatus::ok},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string bytes = fixture::table_bytes(two_field_table());
    fixture::put_u16le(bytes, table::kHeaderLengthAt, c.header_length);
    fixture::put_u16le(bytes, table::kRecordLengthAt, c.record_length);
    OpenedFile file;
    open_bytes(file, bytes);
    EXPECT_EQ(file.opened.status, c.status);
  }
}

// Behind the shortest header and behind the longest (65,535 bytes, a trailer filling
// it), which with the longest record is more than one read block.
TEST(TableFile, AnyRecordLengthUpTo65535IsRead) {
  // The large trailer makes the header 32 + 32 + 65,471 = 65,535 bytes; the record length written
  // over the table's own makes records raw bytes of any length.
  for (const std::size_t trailer : {fixture::kTwoByteTrailer, std::size_t{65535 - 64}}) {
    for (const std::uint16_t record_length : {1, 2047, 2048, 65535}) {
      SCOPED_TRACE(testing::Message() << record_length << " bytes, trailer " << trailer);
      Table source;
      source.fields = {{"A", 'C', 1}};
      source.trailer_length = trailer;
      std::string bytes = fixture::header_bytes(source, 2);
      fixture::put_u16le(bytes, table::kRecordLengthAt, record_length);
      // Each record ends in its own digit, so a read shifted by a byte or mixing the two records
      // fails.
      std::string first(record_length, 'x');
      first.back() = '1';
      std::string second(record_length, 'y');
      second.back() = '2';
      OpenedFile file;
      open_bytes(file, bytes + first + second);
      ASSERT_EQ(file.opened.status, table::OpenStatus::ok);
      table::RecordChunk chunk;
      EXPECT_EQ(read_record(file.opened.table, chunk), first);
      EXPECT_EQ(read_record(file.opened.table, chunk), second);
      EXPECT_EQ(read_record(file.opened.table, chunk), "<end>");
    }
  }
}

// Records that cross from one read block into the next, several blocks' worth, and a
// partial record at the end; whatever record count the header gives, as the first
// block is sized by it.
TEST(TableFile, RecordsAcrossReadBlocks) {
  for (const std::uint16_t record_length : {1000, 4096, 65535}) {
    // Three read blocks' worth plus two records, so reads cross block boundaries at several places
    // inside records.
    const std::size_t count = 3 * table::kReadBlockSize / record_length + 2;
    // The header count is exact, zero, one, or 1,000 too many; the same records must come back
    // each time.
    for (const std::size_t header_count : {count, std::size_t{0}, std::size_t{1}, count + 1000}) {
      SCOPED_TRACE(testing::Message() << record_length << " bytes, header count " << header_count);
      Table source;
      source.fields = {{"A", 'C', 1}};
      std::string bytes = fixture::header_bytes(source, static_cast<std::uint32_t>(header_count));
      fixture::put_u16le(bytes, table::kRecordLengthAt, record_length);
      // Each record starts with its index and is filled with a letter chosen by it, so one read
      // from the wrong place does not match.
      const auto record = [record_length](std::size_t index) {
        std::string text(record_length, static_cast<char>('a' + index % 26));
        const std::string number = std::to_string(index);
        text.replace(0, number.size(), number);
        return text;
      };
      for (std::size_t i = 0; i < count; ++i) bytes += record(i);
      // One byte short of a whole record: it must end the reading, not come back as a short
      // record.
      bytes += record(count).substr(0, record_length - 1);
      OpenedFile file;
      open_bytes(file, bytes);
      ASSERT_EQ(file.opened.status, table::OpenStatus::ok);
      table::RecordChunk chunk;
      for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(read_record(file.opened.table, chunk), record(i)) << i;
      EXPECT_EQ(read_record(file.opened.table, chunk), "<end>");
    }
  }
}

TEST(TableFile, TruncatedFilesOpenAndEndAtTheFirstRecord) {
  const std::string whole = fixture::table_bytes(two_field_table());
  const std::size_t header_length = 32 + 2 * 32 + 2;
  // Cut inside the descriptors, in the trailer, and inside the first record.
  for (const std::size_t cut : {std::size_t{40}, header_length - 1, header_length + 5}) {
    SCOPED_TRACE(cut);
    OpenedFile file;
    open_bytes(file, whole.substr(0, cut));
    ASSERT_EQ(file.opened.status, table::OpenStatus::ok);
    table::RecordChunk chunk;
    EXPECT_EQ(read_record(file.opened.table, chunk), "<end>");
  }
  OpenedFile short_header;
  open_bytes(short_header, whole.substr(0, 10));  // record length not even present
  EXPECT_EQ(short_header.opened.status, table::OpenStatus::damaged_header);
}

TEST(TableFile, RecordCountIsNotConsulted) {
  Table source = two_field_table();
  // A header count of 0 does not stop the records behind the header from being read.
  source.record_count = 0;
  OpenedFile file;
  open_bytes(file, fixture::table_bytes(source));
  table::RecordChunk chunk;
  EXPECT_EQ(read_record(file.opened.table, chunk), " abc123.45");
  EXPECT_EQ(read_record(file.opened.table, chunk), " xy   -7.9");
}

TEST(TableFile, OnlyRegularFilesOpen) {
  struct Case {
    const char* path;
    platform::Problem problem;
  };
  // Paths that are missing, a folder, or a device; each gives cannot_open with its own problem.
  const fixture::TempFolder folder;
  const std::string missing = (folder.path / "dtowar.dbf").string();
  const std::string a_folder = folder.path.string();
  // Under Wine /dev/null is the Unix device as well.
  const Case kCases[] = {
      {missing.c_str(), platform::Problem::no_such_file},
      {a_folder.c_str(), platform::Problem::is_folder},
      {"/dev/null", platform::Problem::not_regular_file},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    const table::OpenedTable opened = table::open_table(c.path);
    EXPECT_EQ(opened.status, table::OpenStatus::cannot_open);
    EXPECT_EQ(opened.error.problem, c.problem);
  }
}

}  // namespace
