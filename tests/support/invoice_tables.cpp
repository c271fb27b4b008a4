// A small realistic invoice as three tables, for runs of the whole program.
#include "invoice_tables.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "invoice/table_names.hpp"

namespace fixture {

// Each record holds one string per field, in the order of the fields, because field_index and
// set_value find a value by the field's position. The numbers are written as text that fits each
// field's width and decimals, such as "173.48" for WARTOSC of width 12 with 2 decimals.
InvoiceTables sample_invoice() {
  InvoiceTables tables;
  tables.invoice.fields = {
      {"NR_WEWN", 'C', 10}, {"NR_WEWN_R", 'C', 4},  {"NABYWCA", 'C', 30}, {"DATA", 'D', 8},
      {"DAT_S", 'D', 8},    {"SPOS_ZAPL", 'C', 10}, {"TERMIN", 'D', 8},   {"WARTOSC", 'N', 12, 2},
  };
  // The first buyer's name carries the same code page 852 bytes as the goods below, so the invoice
  // header also passes through the code page conversion.
  tables.invoice.records = {
      {"12", "2026", "Sklep \xbd\xa2\x88ty Sp. z o.o.", "20261211", "20261210", "Przelew",
       "20261225", "173.48"},
      {"13", "2026", "Inny", "20261212", "20261212", "Gotowka", "20261212", "1.00"},
  };

  tables.positions.fields = {
      {"LP", 'N', 3},
      {"ID_TOW", 'N', 6},
      {"ILOSC", 'N', 10, 3},
      {"WART_ZL", 'N', 12, 2},
  };
  tables.positions.records = {
      {"1", "101", "12.000", "39.48"},
      {"2", "102", "3.000", "100.00"},
      {"3", "103", "32.000", "1.00"},
  };

  tables.goods.fields = {
      {"ID_TOW", 'N', 6},    {"TOWAR", 'C', 40},   {"KOD_KRESKI", 'C', 13},  {"JM", 'C', 5},
      {"NAZWISKO", 'C', 20}, {"CENA", 'N', 10, 2}, {"PODA_OBRO", 'N', 5, 2},
  };
  // Code page 852: \xbd is Z with dot above, \xbe z with dot above, \xa2 o acute,
  // \x88 l with stroke, \x86 c acute.
  tables.goods.records = {
      {"101", "Mleko UHT 3,2% 1l", "5900512345678", "szt", "10.51.11.0", "3.29", "5.00"},
      {"102", "\xbd\xa2\x88\x86 spo\xbeywcza", "5901234123457", "kg", "10.89.19.0", "33.33",
       "8.00"},
      {"103", "Us\x88uga pakowania", "", "us\x88", "82.92.10.0", "0.03", "23.00"},
  };
  return tables;
}

// Both tables get count records, and their fields are only 3 wide, so the files stay small as
// count grows. The invoice table stays the sample's.
InvoiceTables many_positions(std::size_t count) {
  InvoiceTables tables = sample_invoice();
  tables.positions.fields = {{"ILOSC", 'N', 3}, {"WART_ZL", 'N', 3}};
  tables.goods.fields = {{"TOWAR", 'C', 3}};
  tables.positions.records.assign(count, {"1", "2"});
  tables.goods.records.assign(count, {"abc"});
  return tables;
}

// Each table goes under its fixed name in folder, replacing any file of that name.
void write_tables(const std::filesystem::path& folder, const InvoiceTables& tables) {
  write_file(folder / invoice::kInvoiceTableName, table_bytes(tables.invoice));
  write_file(folder / invoice::kPositionsTableName, table_bytes(tables.positions));
  write_file(folder / invoice::kGoodsTableName, table_bytes(tables.goods));
}

// The tables come by value, so with.edit changes only this run's copy. The earlier bytes are
// written before the run, and "faktura.txt" follows the options, so the options come first on the
// command line.
Export export_tables(InvoiceTables tables, const ExportWith& with) {
  if (with.edit != nullptr) with.edit(tables);
  TempFolder folder;
  write_tables(folder.path, tables);
  if (with.earlier) write_file(folder.path / "faktura.txt", *with.earlier);
  std::vector<std::string> arguments = with.options;
  arguments.emplace_back("faktura.txt");
  Export result;
  result.run = run_invoice_export(folder.path, arguments, with.run);
  if (std::filesystem::exists(folder.path / "faktura.txt")) {
    result.invoice = read_file(folder.path / "faktura.txt");
  }
  result.names = entry_names(folder.path);
  return result;
}

// The first field of that name wins. A missing name throws, so a test that renamed a field and
// then sets it fails loudly.
std::size_t field_index(const Table& table, const std::string& name) {
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    if (table.fields[i].name == name) return i;
  }
  throw std::invalid_argument("no field " + name);
}

void set_value(Table& table, const std::string& name, std::string value, std::size_t record) {
  table.records.at(record).at(field_index(table, name)) = std::move(value);
}

void rename_field(Table& table, const std::string& name, const std::string& new_name) {
  table.fields[field_index(table, name)].name = new_name;
}

// The key counts only at the start of the text or right after CR LF. For "Nr=12\r\nVat=23\r\n" and
// key "Vat=", find gives 5 and start is 11, so the value is "23". On a last line with no CR LF,
// substr takes the rest of the text.
std::string line_value(const std::string& invoice, const std::string& key) {
  std::size_t at = invoice.rfind(key, 0) == 0 ? 0 : invoice.find("\r\n" + key);
  if (at == std::string::npos) return "<no line>";
  if (at != 0) at += 2;
  const std::size_t start = at + key.size();
  return invoice.substr(start, invoice.find("\r\n", start) - start);
}

// Each case starts from a fresh sample. Expected warnings go through error_lines to get the
// Windows build's line ends. A failing ASSERT_TRUE returns from the function and skips the
// remaining cases.
void expect_lines(std::span<const LineCase> cases) {
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    InvoiceTables tables = sample_invoice();
    if (c.edit != nullptr) c.edit(tables);
    const Export result = export_tables(tables);
    EXPECT_EQ(result.run.status, 0) << result.run.err;
    EXPECT_EQ(result.run.err, fixture::error_lines(c.err));
    ASSERT_TRUE(result.invoice.has_value());
    EXPECT_EQ(line_value(*result.invoice, c.key), c.want);
  }
}

std::string golden_invoice() {
  return read_file(std::filesystem::path(GOLDEN_FOLDER) / "invoice.txt");
}

// With no "[Poz" in the text, find gives npos and the whole text comes back.
std::string header_section_of(const std::string& invoice) {
  return invoice.substr(0, invoice.find("[Poz"));
}

}  // namespace fixture
