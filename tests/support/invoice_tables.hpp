// A small realistic invoice as three tables, for runs of the whole program.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "run_program.hpp"
#include "table_builder.hpp"

namespace fixture {

struct InvoiceTables {
  Table invoice;    // dfaktura.dbf
  Table positions;  // dpozycja.dbf
  Table goods;      // dtowar.dbf
};

// Invoice 12/2026 with three positions (goods names in code page 852); the invoice it
// gives is tests/golden/invoice.txt.
InvoiceTables sample_invoice();

// The sample's invoice table with count positions of small fields (goods "abc",
// quantity 1, value 2), for large invoices.
InvoiceTables many_positions(std::size_t count);

void write_tables(const std::filesystem::path& folder, const InvoiceTables& tables);

// The index of the named field in table, for changing a value or layout in a test.
std::size_t field_index(const Table& table, const std::string& name);

// How one export of a test differs from the plain one.
struct ExportWith {
  void (*edit)(InvoiceTables&) = nullptr;   // a change to the tables first
  std::vector<std::string> options = {};    // before the file's name
  std::optional<std::string> earlier = {};  // faktura.txt's bytes before the run
  RunOptions run = {};                      // how the program is started
};

struct Export {
  RunResult run;
  std::optional<std::string> invoice;  // faktura.txt, if the run created it
  std::vector<std::string> names;      // in the folder after the run
};

// Writes the tables, changed by with.edit, into a fresh folder and runs
// "invoice-export [with.options] faktura.txt" there: a case of a test is one row.
Export export_tables(InvoiceTables tables, const ExportWith& with = {});

// Sets the named field of record index, or renames a field so that it is missing.
void set_value(Table& table, const std::string& name, std::string value, std::size_t record = 0);
void rename_field(Table& table, const std::string& name, const std::string& new_name);

// The value of the first line starting with key ("Vat=" say), or "<no line>".
std::string line_value(const std::string& invoice, const std::string& key);

// One line of the invoice after a change to the sample tables: the value of the first
// line starting with key.
struct LineCase {
  const char* what;
  void (*edit)(InvoiceTables&);  // null: the sample unchanged
  const char* key;
  std::string want;
  std::string err = {};  // the warnings on standard error, if any
};

// Exports the sample with each case's change and checks the run, its warnings and
// the line.
void expect_lines(std::span<const LineCase> cases);

// The text of the golden invoice for sample_invoice().
std::string golden_invoice();

// The invoice's header section alone, cut out of a whole invoice text.
std::string header_section_of(const std::string& invoice);

}  // namespace fixture
