// The [Naglowek] section: number, dates and payment word from the invoice table.
#include <gtest/gtest.h>

#include <string>

#include "invoice_tables.hpp"

namespace {

using fixture::InvoiceTables;

// Each case edits the sample tables (nullptr leaves them as they are), then names a line of the
// header section, the value that line must hold and the exact warnings on standard error, none
// when left out.
TEST(HeaderSection, LinesFromTheInvoiceTable) {
  // A date takes the value's bytes 2-3, 4-5 and 6-7 as YY.MM.DD, so "20030123" gives "03.01.23";
  // the payment word comes from the value's first letter, which must be upper case: "Czek" gives
  // czek and "G" gotowka, while "p" or a blank value leaves Platnosc= empty with a warning.
  const fixture::LineCase kCases[] = {
      {"filling spaces of the number stay", nullptr, "Nr=", "12        /2026"},
      {"missing number",
       [](InvoiceTables& t) { fixture::rename_field(t.invoice, "NR_WEWN", "NR"); }, "Nr=", "/2026",
       "Brak pola NR_WEWN w dfaktura.dbf\n"},
      {"missing year",
       [](InvoiceTables& t) { fixture::rename_field(t.invoice, "NR_WEWN_R", "ROK"); },
       "Nr=", "12        /", "Brak pola NR_WEWN_R w dfaktura.dbf\n"},
      {"field names in another letter case",
       [](InvoiceTables& t) {
         // Field names are found whatever their letter case: both renamed fields still give the
         // number and the year, with no warning.
         fixture::rename_field(t.invoice, "NR_WEWN", "nr_wewn");
         fixture::rename_field(t.invoice, "NR_WEWN_R", "Nr_Wewn_R");
       },
       "Nr=", "12        /2026"},
      // A line break in a value would start a line of its own: it becomes a space.
      {"line breaks in the number",
       [](InvoiceTables& t) { fixture::set_value(t.invoice, "NR_WEWN", "1\r\n[Poz9]\n"); },
       "Nr=", "1  [Poz9] /2026", "Koniec linii zamieniony na spacje: NR_WEWN w naglowku\n"},
      {"line break among the date bytes",
       [](InvoiceTables& t) { fixture::set_value(t.invoice, "DATA", "20\r\n0123"); },
       "DataWyst=", "  .01.23",
       "Niepoprawna data DATA: \"??.01.23\"\nKoniec linii zamieniony na spacje: DATA w "
       "naglowku\n"},
      {"date", [](InvoiceTables& t) { fixture::set_value(t.invoice, "DATA", "20030123"); },
       "DataWyst=", "03.01.23"},
      {"sale date", [](InvoiceTables& t) { fixture::set_value(t.invoice, "DAT_S", "19991231"); },
       "DataSprzed=", "99.12.31"},
      {"due date", [](InvoiceTables& t) { fixture::set_value(t.invoice, "TERMIN", "20040229"); },
       "Termin=", "04.02.29"},
      {"blank date", [](InvoiceTables& t) { fixture::set_value(t.invoice, "DATA", ""); },
       "DataWyst=", "  .  .  ", "Niepoprawna data DATA: \"  .  .  \"\n"},
      {"missing date", [](InvoiceTables& t) { fixture::rename_field(t.invoice, "DATA", "D"); },
       "DataWyst=", "  .  .  ",
       "Brak pola DATA w dfaktura.dbf\nNiepoprawna data DATA: \"  .  .  \"\n"},
      {"short date field",
       [](InvoiceTables& t) {
         // Five bytes "20031" give the year "03" from bytes 2-3, the month "1 " from byte 4 alone
         // and a blank day, so the date shows as "03.1 .  " and is reported.
         t.invoice.fields[fixture::field_index(t.invoice, "DAT_S")].width = 5;
         fixture::set_value(t.invoice, "DAT_S", "20031");
       },
       "DataSprzed=", "03.1 .  ", "Niepoprawna data DAT_S: \"03.1 .  \"\n"},
      {"NUL inside the date",
       [](InvoiceTables& t) {
         // The literal is split so that the NUL escape is not read together with the digits after
         // it as one octal escape, and the length 8 keeps the bytes after the NUL; the value still
         // ends at the NUL, leaving month and day blank.
         fixture::set_value(t.invoice, "TERMIN",
                            std::string("2003\0"
                                        "123",
                                        8));
       },
       "Termin=", "03.  .  ", "Niepoprawna data TERMIN: \"03.  .  \"\n"},
      {"check", [](InvoiceTables& t) { fixture::set_value(t.invoice, "SPOS_ZAPL", "Czek"); },
       "Platnosc=", "czek"},
      {"cash", [](InvoiceTables& t) { fixture::set_value(t.invoice, "SPOS_ZAPL", "G"); },
       "Platnosc=", "gotowka"},
      {"transfer", [](InvoiceTables& t) { fixture::set_value(t.invoice, "SPOS_ZAPL", "Przelew"); },
       "Platnosc=", "przelew"},
      {"lower case is no method",
       [](InvoiceTables& t) { fixture::set_value(t.invoice, "SPOS_ZAPL", "przelew"); },
       "Platnosc=", "", "Sposob zaplaty \"p\" mala litera: Platnosc= pusta (P to przelew)\n"},
      {"blank method", [](InvoiceTables& t) { fixture::set_value(t.invoice, "SPOS_ZAPL", ""); },
       "Platnosc=", "", "Nieznany sposob zaplaty \"\": Platnosc= pusta\n"},
      {"missing method",
       [](InvoiceTables& t) { fixture::rename_field(t.invoice, "SPOS_ZAPL", "SPOSOB"); },
       "Platnosc=", "",
       "Brak pola SPOS_ZAPL w dfaktura.dbf\nNieznany sposob zaplaty \"\": Platnosc= pusta\n"},
      {"deleted first record is read like any other",
       [](InvoiceTables& t) { t.invoice.deleted = {true}; }, "Nr=", "12        /2026",
       "Usuniety rekord z dfaktura.dbf wyeksportowany w naglowku\n"},
  };
  fixture::expect_lines(kCases);
}

}  // namespace
