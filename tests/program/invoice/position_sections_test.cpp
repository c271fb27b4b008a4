// The [PozN] sections: goods paired with positions in order, the unit price, the VAT
// rate, and tables laid out in ways the sections must survive.
#include <gtest/gtest.h>

#include <string>

#include "invoice_tables.hpp"

namespace {

using fixture::InvoiceTables;

// One line of the first position's section, after a change to the tables.
TEST(PositionSections, LinesOfAPosition) {
  // CenaNetto= is WART_ZL divided by ILOSC with four decimals (value 10 over quantity 4 gives
  // 2.5000); a zero quantity prints an infinity in the "1.#INF" form, signed by value and
  // quantity, or "-1.#IND" for zero over zero, each with a warning. The VAT rate drops its
  // fraction toward zero: 22.9 gives 22 and -3.5 gives -3.
  const fixture::LineCase kCases[] = {
      {"quantity text as stored", nullptr, "Ilosc=", "    12.000"},
      {"VAT rate", [](InvoiceTables& t) { fixture::set_value(t.goods, "PODA_OBRO", "7"); },
       "Vat=", "7 %"},
      {"VAT rate truncated",
       [](InvoiceTables& t) { fixture::set_value(t.goods, "PODA_OBRO", "22.9"); }, "Vat=", "22 %"},
      {"negative VAT rate",
       [](InvoiceTables& t) { fixture::set_value(t.goods, "PODA_OBRO", "-3.5"); }, "Vat=", "-3 %"},
      {"missing VAT rate",
       [](InvoiceTables& t) { fixture::rename_field(t.goods, "PODA_OBRO", "VAT"); }, "Vat=", "0 %",
       "Brak pola PODA_OBRO w dtowar.dbf\n"},
      {"zero quantity, positive value",
       [](InvoiceTables& t) { fixture::set_value(t.positions, "ILOSC", "0.000"); },
       "CenaNetto=", "1.#INF", "Zerowa ilosc w pozycji 1\n"},
      {"zero quantity, negative value",
       [](InvoiceTables& t) {
         fixture::set_value(t.positions, "ILOSC", "0");
         fixture::set_value(t.positions, "WART_ZL", "-5.00");
       },
       "CenaNetto=", "-1.#INF", "Zerowa ilosc w pozycji 1\n"},
      {"zero quantity, zero value",
       [](InvoiceTables& t) {
         // An empty ILOSC reads as a zero quantity, so 0.00 over it is zero over zero.
         fixture::set_value(t.positions, "ILOSC", "");
         fixture::set_value(t.positions, "WART_ZL", "0.00");
       },
       "CenaNetto=", "-1.#IND", "Zerowa ilosc w pozycji 1\n"},
      {"quantity -0 flips the infinity",
       [](InvoiceTables& t) { fixture::set_value(t.positions, "ILOSC", "-0"); },
       "CenaNetto=", "-1.#INF", "Zerowa ilosc w pozycji 1\n"},
      {"zero value, negative quantity",
       [](InvoiceTables& t) {
         // Zero over a negative quantity prints 0.0000, with no minus sign.
         fixture::set_value(t.positions, "ILOSC", "-3");
         fixture::set_value(t.positions, "WART_ZL", "0");
       },
       "CenaNetto=", "0.0000"},
      {"return of goods",
       [](InvoiceTables& t) { fixture::set_value(t.positions, "ILOSC", "-12.000"); },
       "CenaNetto=", "-3.2900"},
      {"value 10, quantity 4",
       [](InvoiceTables& t) {
         fixture::set_value(t.positions, "ILOSC", "4");
         fixture::set_value(t.positions, "WART_ZL", "10");
       },
       "CenaNetto=", "2.5000"},
      {"classification comes from NAZWISKO only",
       [](InvoiceTables& t) { fixture::rename_field(t.goods, "NAZWISKO", "PKWIU"); }, "PKWIU=", "",
       "Brak pola NAZWISKO w dtowar.dbf\n"},
      {"missing goods name",
       [](InvoiceTables& t) { fixture::rename_field(t.goods, "TOWAR", "NAZWA"); }, "Nazwa=", "",
       "Brak pola TOWAR w dtowar.dbf\n"},
      {"field names in another letter case",
       [](InvoiceTables& t) {
         // Letter case is ignored in the goods and the positions table alike.
         fixture::rename_field(t.goods, "TOWAR", "towar");
         fixture::rename_field(t.positions, "ILOSC", "Ilosc");
       },
       "Ilosc=", "    12.000"},
      // A goods name may not forge lines or sections: each CR and LF is a space.
      {"line breaks in the goods name",
       [](InvoiceTables& t) { fixture::set_value(t.goods, "TOWAR", "A\r\n[Poz99]\r\nX=1"); },
       "Nazwa=", "A  [Poz99]  X=1" + std::string(25, ' '),
       "Koniec linii zamieniony na spacje: TOWAR w pozycji 1\n"},
      {"line break in a short field",
       [](InvoiceTables& t) { fixture::set_value(t.goods, "JM", "kg\n"); }, "Jedn=", "kg   ",
       "Koniec linii zamieniony na spacje: JM w pozycji 1\n"},
      {"a NUL ends the goods name, and a line break after it counts for nothing",
       [](InvoiceTables& t) {
         // The length 11 keeps the bytes after the NUL; the name ends at the NUL, so the CR LF
         // after it is neither written nor warned about.
         fixture::set_value(t.goods, "TOWAR", std::string("Ser\0gouda\r\n", 11));
       },
       "Nazwa=", "Ser"},
  };
  fixture::expect_lines(kCases);
}

// Layouts that change nothing in the invoice; some are worth a warning.
TEST(PositionSections, LayoutsThatGiveTheSameInvoice) {
  // Empty by default, so a case that names no warnings expects nothing on standard error.
  struct Case {
    const char* what;
    void (*edit)(InvoiceTables&);
    std::string warnings = {};
  };
  const Case kCases[] = {
      {"deleted records are read like any other",
       [](InvoiceTables& t) {
         // Positions 1 and 3 are marked deleted in both tables; each is still exported and gives
         // one warning per table, the positions table before the goods table.
         t.positions.deleted = t.goods.deleted = {true, false, true};
       },
       "Usuniety rekord z dpozycja.dbf wyeksportowany w pozycji 1\n"
       "Usuniety rekord z dtowar.dbf wyeksportowany w pozycji 1\n"
       "Usuniety rekord z dpozycja.dbf wyeksportowany w pozycji 3\n"
       "Usuniety rekord z dtowar.dbf wyeksportowany w pozycji 3\n"},
      {"the goods record count is not consulted",
       [](InvoiceTables& t) { t.goods.record_count = 0; },
       "Liczba rekordow w dtowar.dbf (0) inna niz w dpozycja.dbf (3)\n"},
      {"more goods than positions",
       [](InvoiceTables& t) { t.goods.records.push_back(t.goods.records.front()); },
       "Liczba rekordow w dtowar.dbf (4) inna niz w dpozycja.dbf (3)\n"},
      {"no end-of-file marker",
       [](InvoiceTables& t) {
         // Both tables end right after their last record.
         t.positions.end_of_file_marker = t.goods.end_of_file_marker = false;
       }},
      {"goods fields beyond offset 32767 in records longer than 2047 bytes",
       [](InvoiceTables& t) {
         // 130 fields of 255 bytes go in front, 33,150 bytes, so every original goods field starts
         // past offset 32767 and each record is far longer than 2047 bytes; each record gets
         // "opis" in front for every new field, keeping values and fields matched.
         for (int i = 0; i < 130; ++i) {
           t.goods.fields.insert(t.goods.fields.begin(), {"OPIS" + std::to_string(i), 'C', 255});
           for (auto& record : t.goods.records) record.insert(record.begin(), "opis");
         }
       }},
  };
  // Each case starts from a fresh sample, so no edit carries over from one case to the next.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    InvoiceTables tables = fixture::sample_invoice();
    c.edit(tables);
    const fixture::Export result = fixture::export_tables(tables);
    EXPECT_EQ(result.run.status, 0) << result.run.err;
    // Standard error must hold exactly the case's warnings, nothing more.
    EXPECT_EQ(result.run.err, fixture::error_lines(c.warnings));
    EXPECT_EQ(result.invoice, fixture::golden_invoice());
  }
}

// A descriptor wider than what is left of the record gives only the bytes inside it.
TEST(PositionSections, FieldReachingPastTheRecordEnd) {
  InvoiceTables tables = fixture::sample_invoice();
  fixture::TempFolder folder;
  // All three tables are written first; the goods table is then written again, shortened, over its
  // own file.
  fixture::write_tables(folder.path, tables);
  // PODA_OBRO (5) is the goods table's last field: the records stop after its first
  // three bytes, and the header says so.
  const std::uint16_t cut_length = fixture::record_length(tables.goods) - 2;
  std::string bytes = fixture::header_bytes(tables.goods, 3);
  // Byte 10 of the header holds the record length as a 16-bit little-endian number, the same place
  // DamagedHeaders damages.
  fixture::put_u16le(bytes, 10, cut_length);
  // Each record keeps only its first cut_length bytes, losing the last two bytes of PODA_OBRO, so
  // the records follow each other at the cut length.
  for (const auto& record : tables.goods.records) {
    bytes += fixture::record_bytes(tables.goods, record).substr(0, cut_length);
  }
  fixture::write_file(folder.path / "dtowar.dbf", bytes);
  const fixture::RunResult run = fixture::run_invoice_export(folder.path, {"faktura.txt"});
  // A field cut short by the record end is no failure: the run still ends with status 0.
  EXPECT_EQ(run.status, 0);
  const std::string invoice = fixture::read_file(folder.path / "faktura.txt");
  // " 5.00" cut to " 5." and "23.00" to "23.": the rates still read as whole numbers.
  EXPECT_EQ(fixture::line_value(invoice, "Vat="), "5 %");
  // Searching from the [Poz3] head finds the third position's Vat= line instead of the first
  // one's.
  EXPECT_EQ(fixture::line_value(invoice.substr(invoice.find("[Poz3]")), "Vat="), "23 %");
}

// Sections are numbered 1, 2, 3 ... by a counter that does not wrap at 65,536.
TEST(PositionSections, NumbersPastSixteenBits) {
  // 70,000 is past 65,535, the largest count 16 bits hold.
  constexpr int kPositions = 70000;
  const fixture::Export result = fixture::export_tables(fixture::many_positions(kPositions));
  EXPECT_EQ(result.run.status, 0);
  ASSERT_TRUE(result.invoice.has_value());
  const std::string last_section =
      "[Poz70000]\r\nNazwa=abc\r\nSymbol=\r\nJedn=\r\nIlosc=  1\r\nCenaNetto=2.0000\r\n"
      "Vat=0 %\r\nPKWIU=\r\n";
  // The last section is compared whole, with its CR LF line ends, so the invoice must end right
  // after it.
  EXPECT_TRUE(result.invoice->ends_with(last_section));
  // A 16-bit counter would have wrapped to 0 at this head.
  EXPECT_NE(result.invoice->find("\r\n[Poz65536]\r\n"), std::string::npos);
  EXPECT_EQ(result.invoice->find("[Poz70001]"), std::string::npos);
  // Every head, in order: 9 to 10, 99 to 100 and on carry into a new place.
  std::size_t at = 0;
  // Each search starts where the previous head was found, so the heads must come in increasing
  // order; the LF before and the "]" CR LF after keep [Poz1] from matching inside [Poz10].
  for (int n = 1; n <= kPositions; ++n) {
    at = result.invoice->find("\n[Poz" + std::to_string(n) + "]\r\n", at);
    ASSERT_NE(at, std::string::npos) << n;
  }
}

}  // namespace
