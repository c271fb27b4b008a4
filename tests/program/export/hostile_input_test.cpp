// Damaged and cut tables, run in a loop: every run must end with exit status 0 or 1,
// standard output as for valid tables, warnings and at most one failure on standard
// error, the whole invoice or no file at all, nothing else left in the folder, no
// descriptor left open and no sanitizer report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invoice/table_names.hpp"
#include "invoice_tables.hpp"
#include "invoice_text.hpp"
#include "run_in_process.hpp"
#include "run_program.hpp"

namespace {

using fixture::InvoiceTables;
using invoice::kTableNames;

std::vector<std::string> sample_table_bytes() {
  const InvoiceTables tables = fixture::sample_invoice();
  return {fixture::table_bytes(tables.invoice), fixture::table_bytes(tables.positions),
          fixture::table_bytes(tables.goods)};
}

// The lines of standard error, which end with LF on this system.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "<no line end>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

bool is_warning(const std::string& line) {
  for (const char* warning :
       {"Brak pola ", "Zerowa ilosc w pozycji ", "Koniec linii zamieniony na spacje: ",
        "Liczba rekordow w dtowar.dbf (", "Faktura bez pozycji", "Usuniety rekord ",
        "Nieznany sposob zaplaty \"", "Sposob zaplaty \"", "Niepoprawna data ", "Pole "}) {
    if (line.starts_with(warning)) return true;
  }
  return false;
}

struct Outcome {
  int status;
  std::string failure;  // the last line on standard error when the run failed
  std::string invoice;  // "<none>" when no invoice file was written
};

// The loops run the export inside this test program: another build under test (the
// Windows program, or the one valgrind runs) would not be what they test.
class HostileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    if (fixture::program_is_another_build()) {
      GTEST_SKIP() << "runs this test program's own export, not the program under test";
    }
  }
};

// Runs the export on the three tables given as bytes and checks what every run must
// show, whatever the input.
Outcome run_sound(const std::vector<std::string>& tables) {
  fixture::TempFolder folder;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    fixture::write_file(folder.path / kTableNames[i], tables[i]);
  }
  const fixture::InProcessRun run = fixture::run_in_process(folder.path, {"faktura.txt"});
  const bool written = std::filesystem::exists(folder.path / "faktura.txt");
  Outcome outcome{run.result.status, "",
                  written ? fixture::read_file(folder.path / "faktura.txt") : "<none>"};
  EXPECT_EQ(run.descriptors_left_open, 0);
  EXPECT_EQ(run.result.out, "");
  EXPECT_TRUE(outcome.status == 0 || outcome.status == 1) << outcome.status;
  std::vector<std::string> err = lines_of(run.result.err);
  if (outcome.status == 1 && !err.empty()) {
    outcome.failure = err.back();
    err.pop_back();
  }
  for (const std::string& line : err) EXPECT_TRUE(is_warning(line)) << line;
  EXPECT_EQ(outcome.status == 1, !outcome.failure.empty()) << run.result.err;
  EXPECT_EQ(written, outcome.status == 0);
  if (written) {
    EXPECT_TRUE(fixture::count_whole_sections(outcome.invoice).has_value()) << outcome.invoice;
  }
  EXPECT_EQ(fixture::entry_names(folder.path).size(), written ? 4U : 3U);
  return outcome;
}

// Each table cut at every byte: the invoice is the golden one up to the last position
// that both tables hold in full, and anything short of the whole invoice is status 1.
TEST_F(HostileInput, TablesCutAtEveryByte) {
  const std::vector<std::string> whole = sample_table_bytes();
  const InvoiceTables tables = fixture::sample_invoice();
  const fixture::Table* layouts[] = {&tables.invoice, &tables.positions, &tables.goods};
  for (std::size_t table = 0; table < whole.size(); ++table) {
    const std::size_t header_length = fixture::header_length(*layouts[table]);
    const std::size_t record_length = fixture::record_length(*layouts[table]);
    for (std::size_t cut = 0; cut <= whole[table].size(); ++cut) {
      SCOPED_TRACE(std::string(kTableNames[table]) + " cut at " + std::to_string(cut));
      std::vector<std::string> damaged = whole;
      damaged[table].resize(cut);
      const Outcome outcome = run_sound(damaged);

      const int whole_records =
          cut < header_length ? 0 : static_cast<int>((cut - header_length) / record_length);
      const bool whole = table == 0 ? whole_records >= 1 : whole_records >= 3;
      EXPECT_EQ(outcome.invoice, whole ? fixture::golden_invoice() : "<none>");
      EXPECT_EQ(outcome.status, whole ? 0 : 1);
      if (outcome.status == 1) {
        const std::string name = kTableNames[table];
        const std::string failures[] = {"Uszkodzony naglowek " + name, "Brak rekordu w " + name,
                                        "Niepelna tabela " + name};
        EXPECT_TRUE(outcome.failure == failures[0] || outcome.failure == failures[1] ||
                    outcome.failure == failures[2])
            << outcome.failure;
      }
    }
  }
}

// Header damage applied to each table in turn, with what each table then gives.
TEST_F(HostileInput, DamagedHeaders) {
  struct Expected {
    int status;
    const char* problem;  // the failure's first words, or "" for none
    int sections;         // of the invoice written, when the run succeeds
  };
  struct Case {
    const char* what;
    void (*damage)(std::string& bytes, std::size_t field_count);
    Expected invoice, positions, goods;
  };
  constexpr Expected kDamaged = {1, "Uszkodzony naglowek", 0};
  constexpr Expected kNoRecords[] = {
      {1, "Brak rekordu w", 0}, {1, "Niepelna tabela", 0}, {1, "Niepelna tabela", 0}};
  constexpr Expected kWhole = {0, "", 3};
  const Case kCases[] = {
      {"header length 0", [](std::string& b, std::size_t) { fixture::put_u16le(b, 8, 0); },
       kDamaged, kDamaged, kDamaged},
      {"header length 1 (65,535 descriptors by the wrapped count)",
       [](std::string& b, std::size_t) { fixture::put_u16le(b, 8, 1); }, kDamaged, kDamaged,
       kDamaged},
      {"header length 32", [](std::string& b, std::size_t) { fixture::put_u16le(b, 8, 32); },
       kDamaged, kDamaged, kDamaged},
      // No descriptors, so no field is found, and the records are read from offset 33.
      {"header length 33", [](std::string& b, std::size_t) { fixture::put_u16le(b, 8, 33); },
       kWhole, kWhole, kWhole},
      {"header length 64", [](std::string& b, std::size_t) { fixture::put_u16le(b, 8, 64); },
       kWhole, kWhole, kWhole},
      {"header length 65535", [](std::string& b, std::size_t) { fixture::put_u16le(b, 8, 65535); },
       kNoRecords[0], kNoRecords[1], kNoRecords[2]},
      {"record length 0", [](std::string& b, std::size_t) { fixture::put_u16le(b, 10, 0); },
       kDamaged, kDamaged, kDamaged},
      {"record length 1", [](std::string& b, std::size_t) { fixture::put_u16le(b, 10, 1); }, kWhole,
       kWhole, kWhole},
      {"record length 65535", [](std::string& b, std::size_t) { fixture::put_u16le(b, 10, 65535); },
       kNoRecords[0], kNoRecords[1], kNoRecords[2]},
      {"widths summing past the record length",
       [](std::string& b, std::size_t fields) {
         for (std::size_t i = 0; i < fields; ++i) b[32 + 32 * i + 16] = '\xff';
       },
       kWhole, kWhole, kWhole},
      {"names without a NUL",
       [](std::string& b, std::size_t fields) {
         for (std::size_t i = 0; i < fields; ++i) {
           for (std::size_t j = 0; j < 11; ++j) {
             if (b[32 + 32 * i + j] == '\0') b[32 + 32 * i + j] = 'X';
           }
         }
       },
       kWhole, kWhole, kWhole},
      {"record count 2^32-1",
       [](std::string& b, std::size_t) { fixture::put_u32le(b, 4, 0xFFFFFFFFU); },
       kWhole,
       {1, "Niepelna tabela", 0},
       kWhole},
      {"record count 2^31",
       [](std::string& b, std::size_t) { fixture::put_u32le(b, 4, 0x80000000U); },
       kWhole,
       {1, "Niepelna tabela", 0},
       kWhole},
  };
  const InvoiceTables tables = fixture::sample_invoice();
  const std::size_t field_counts[] = {tables.invoice.fields.size(), tables.positions.fields.size(),
                                      tables.goods.fields.size()};
  for (const Case& c : kCases) {
    const Expected* expected[] = {&c.invoice, &c.positions, &c.goods};
    for (std::size_t table = 0; table < 3; ++table) {
      SCOPED_TRACE(std::string(c.what) + " in " + kTableNames[table]);
      std::vector<std::string> damaged = sample_table_bytes();
      c.damage(damaged[table], field_counts[table]);
      const Outcome outcome = run_sound(damaged);
      EXPECT_EQ(outcome.status, expected[table]->status);
      if (outcome.status == 0) {
        EXPECT_EQ(fixture::count_whole_sections(outcome.invoice), expected[table]->sections);
      }
      const std::string problem = expected[table]->problem;
      EXPECT_EQ(outcome.failure, problem.empty() ? "" : problem + " " + kTableNames[table]);
    }
  }
}

// The largest header length leaves room for 2046 descriptors; a valid table that uses
// them all is read like any other.
TEST_F(HostileInput, LargestDescriptorCount) {
  InvoiceTables tables = fixture::sample_invoice();
  while (tables.goods.fields.size() < 2046) {
    tables.goods.fields.insert(tables.goods.fields.begin(),
                               {"F" + std::to_string(tables.goods.fields.size()), 'C', 1});
    for (auto& record : tables.goods.records) record.insert(record.begin(), "f");
  }
  ASSERT_LE(fixture::header_length(tables.goods), 65535);
  const Outcome outcome =
      run_sound({fixture::table_bytes(tables.invoice), fixture::table_bytes(tables.positions),
                 fixture::table_bytes(tables.goods)});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.invoice, fixture::golden_invoice());
}

}  // namespace
