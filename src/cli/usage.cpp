// The texts --help and --version print.
#include "cli/usage.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "cli/options.hpp"
#include "cli/version.hpp"
#include "platform/process.hpp"
#include "report/messages.hpp"
#include "text/code_page.hpp"

namespace cli {
namespace {

// The usage text's lines are at most this wide, for a console of 80 columns.
constexpr std::size_t kUsageWidth = 80;

// An option's line in the usage text whose description ends with the list of code
// pages, broken into lines of the usage text's width; the lines after the first start
// under the description, option_column spaces in.
std::string code_pages_usage(std::string_view start, std::size_t option_column) {
  const std::string list = text::code_page_list(text::CodePages::all, " albo ");
  std::string line(start);
  std::size_t line_begin = 0;
  for (std::size_t word = 0; word < list.size();) {
    const std::size_t word_end = std::min(list.find(' ', word), list.size());
    const std::size_t word_size = word_end - word;
    if (line.size() - line_begin + 1 + word_size > kUsageWidth) {
      line += platform::text_line_end();
      line_begin = line.size();
      line.append(option_column, ' ');
    } else if (line.back() != ' ') {
      line += ' ';
    }
    line.append(list, word, word_size);
    word = word_end + 1;
  }
  return line;
}

// Lines, each ended as the system's own text is.
std::string lines_of(std::initializer_list<std::string_view> lines) {
  std::string joined;
  for (const std::string_view line : lines) {
    joined += line;
    joined += platform::text_line_end();
  }
  return joined;
}

}  // namespace

std::string usage_text(std::string_view launcher, std::string_view settings) {
  const std::string to_code =
      code_pages_usage("  --to-code=KOD     PLIK w stronie kodowej KOD:", 20);
  // The options, as both the program and the batch file take them.
  const std::initializer_list<std::string_view> options = {
      to_code,
      "  --from-code=KOD   strona kodowa tabel (bez tej opcji: ze znacznika w tabelach)",
      "  --warnings        ostrzezenia o tym, co w tabelach wyglada na blad (domyslnie)",
      "  --no-warnings     bez ostrzezen",
      "  --strict          kazde ostrzezenie konczy eksport kodem 1 bez zmiany PLIKU",
      "  --no-clobber      istniejacy PLIK nie jest zastepowany",
      "  --no-sync         PLIK bez wymuszenia zapisu na dysk (moze nie przetrwac",
      "                    zaniku zasilania; tylko dla plikow probnych)",
      "  --info            co jest w tabelach (strona kodowa, rekordy, numer",
      "                    faktury, ostrzezenia); PLIK nie jest zapisywany",
      "  --log=DZIENNIK    dopisuje do DZIENNIKA wiersz o eksporcie: OK, BLAD albo",
      "                    INFO, data, kod wyjscia, tabele, PLIK, opcje i powody",
      "  --settings=USTAWIENIA  TABELE=, FAKTURA=, DZIENNIK= i OPCJE= z pliku",
      "                    ustawien; wiersz polecenia ma pierwszenstwo",
      "  --no-wait         nigdy nie czeka na klawisz",
  };
  std::string text;
  const auto add = [&text](std::initializer_list<std::string_view> lines) {
    text += lines_of(lines);
  };
  if (launcher.empty()) {
    add({report::kUsageLine,
         "Zapisuje fakture z tabel dfaktura.dbf, dpozycja.dbf i dtowar.dbf z biezacego",
         "folderu do pliku tekstowego PLIK: sekcja [Naglowek], potem [Poz1], [Poz2]...",
         "Plik powstaje w calosci albo wcale; kod wyjscia 0: zapisano cala fakture.", "",
         "Opcje (przed PLIKIEM albo po nim) jako --nazwa=wartosc albo --nazwa wartosc:",
         "  --tables=FOLDER   tabele z FOLDERU zamiast z biezacego folderu"});
    add(options);
    add({platform::slash_options() ? "  --help, -h, /?    ten opis"
                                   : "  --help, -h        ten opis",
         "  --version         wersja programu", "  --                koniec opcji",
         "Plik o nazwie zaczynajacej sie od -: ./-nazwa albo -- -nazwa"});
    return text;
  }
  const std::string usage_line = launcher_usage_line(launcher);
  add({usage_line, "Eksportuje fakture z tabel w FOLDERZE-TABEL do PLIKU-FAKTURY i dopisuje wiersz",
       "do DZIENNIKA. To, czego nie podano w wierszu polecenia, bierze z pliku ustawien;",
       "bez niego: tabele z " + std::string(kLauncherTables) + ", faktura do " +
           std::string(kLauncherInvoice) + ".",
       "", "Opcje jako --nazwa=wartosc albo --nazwa wartosc:"});
  add(options);
  add({"  --help, -h, /?    ten opis"});
  if (!settings.empty()) add({"Plik ustawien: " + std::string(settings)});
  return text;
}

std::string version_text() {
  const std::string name = "invoice-export " + std::string(kVersion);
  return lines_of(
      {name, kCopyright,
       "Licencja MIT: wolno uzywac, kopiowac, zmieniac i rozpowszechniac; bez gwarancji."});
}

}  // namespace cli
