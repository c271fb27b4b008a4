// Microbenchmarks of the per-position work: reading a number, formatting a price,
// copying or converting a stored value and finding a field by name.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "invoice/invoice_format.hpp"
#include "invoice/unit_price.hpp"
#include "report/diagnostics.hpp"
#include "table/field_access.hpp"
#include "table/number_text.hpp"
#include "text/code_page.hpp"

namespace {

void BM_ReadNumberText(benchmark::State& state) {
  const std::vector<std::string> texts = {"    12.500", "     1234.56",  "-7.9", "1D3",
                                          "     0.001", "  99999999.99", "",     "  3,5"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table::read_number_text(texts[i++ % texts.size()]));
  }
}
BENCHMARK(BM_ReadNumberText);

// Prices as the export computes them: a line value over a quantity.
void BM_FormatUnitPrice(benchmark::State& state) {
  std::mt19937_64 random(1);
  std::vector<double> prices;
  for (int i = 0; i < 4096; ++i) {
    prices.push_back(static_cast<double>(random() % 99999999 + 1) / 100 /
                     (static_cast<double>(random() % 9999999 + 1) / 1000));
  }
  char buffer[invoice::kMaxUnitPriceLength];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(invoice::write_unit_price(prices[i++ % prices.size()], buffer));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FormatUnitPrice);

// Values whose 18th significant digit is 5, which take the exact tie check: exact
// ties (quarters above 2^49) and values that only look like one at 18 digits.
void BM_FormatUnitPriceTiePath(benchmark::State& state) {
  std::mt19937_64 random(2);
  std::vector<double> prices;
  for (int i = 0; i < 4096; ++i) {
    prices.push_back(
        static_cast<double>((std::uint64_t{1} << 49) + random() % (std::uint64_t{1} << 52)) + 0.25);
    prices.push_back(0.125 + static_cast<double>(random() % 1000));
  }
  char buffer[invoice::kMaxUnitPriceLength];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(invoice::write_unit_price(prices[i++ % prices.size()], buffer));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FormatUnitPriceTiePath);

// The five texts of a position, at the widths of a real sales program's tables.
void BM_AppendValues(benchmark::State& state) {
  const std::vector<std::string> values = {"Ser \xbe\xa2\x88ty gouda                        ",
                                           "5900000000001", "kg   ", "  6363.333",
                                           "10.51.11.0          "};
  const invoice::ValueRules rules;
  report::Diagnostics diagnostics;
  std::vector<char> out(1024);
  for (auto _ : state) {
    char* end = out.data();
    for (const std::string& value : values) {
      end = invoice::append_table_value<false>(end, value, rules, diagnostics, "TOWAR", 1);
    }
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AppendValues);

// The same texts converted from code page 852 into another code page.
void BM_ConvertValues(benchmark::State& state, std::string_view target) {
  const std::vector<std::string> values = {"Ser \xbe\xa2\x88ty gouda                        ",
                                           "5900000000001", "kg   ", "  6363.333",
                                           "10.51.11.0          "};
  const std::optional<text::Conversion> conversion =
      text::make_conversion(*text::code_page_named("cp852"), *text::code_page_named(target));
  std::vector<char> out(1024);
  std::size_t bytes = 0;
  for (const std::string& value : values) bytes += value.size();
  for (auto _ : state) {
    char* end = out.data();
    for (const std::string& value : values) {
      end = text::convert_value(*conversion, value, end).end;
    }
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK_CAPTURE(BM_ConvertValues, to_utf8, "utf-8");
BENCHMARK_CAPTURE(BM_ConvertValues, to_cp1250, "cp1250");

// Making a conversion, once per run.
void BM_MakeConversion(benchmark::State& state, std::string_view target) {
  const text::CodePage source = *text::code_page_named("cp852");
  const text::CodePage target_page = *text::code_page_named(target);
  for (auto _ : state) {
    benchmark::DoNotOptimize(text::make_conversion(source, target_page));
  }
}
BENCHMARK_CAPTURE(BM_MakeConversion, to_utf8, "utf-8");
BENCHMARK_CAPTURE(BM_MakeConversion, to_cp1250, "cp1250");

struct ThirtyFieldTable {
  std::vector<table::FieldDescriptor> fields;
  std::string record;
};

ThirtyFieldTable thirty_field_table() {
  constexpr std::string_view kValue = "    12.500";
  ThirtyFieldTable table;
  table.record.assign(1 + 30 * kValue.size(), ' ');
  for (int i = 0; i < 30; ++i) {
    table::FieldDescriptor field;
    std::string name = "POLE";
    name += std::to_string(i);
    std::memcpy(field.name, name.c_str(), name.size() + 1);
    field.width = 10;
    table.fields.push_back(field);
    std::copy(kValue.begin(), kValue.end(), table.record.begin() + 1 + i * 10);
  }
  return table;
}

// The last of 30 fields, looked up by name for every read.
void BM_FieldReadByName(benchmark::State& state) {
  const ThirtyFieldTable table = thirty_field_table();
  for (auto _ : state) {
    benchmark::DoNotOptimize(table::get_field_real(table.fields, table.record, "POLE29", 1));
  }
}
BENCHMARK(BM_FieldReadByName);

// The same read with the field placed once, as the export does per table.
void BM_FieldReadLocated(benchmark::State& state) {
  const ThirtyFieldTable table = thirty_field_table();
  const table::FieldSpan field = table::field_span(table::locate_field(table.fields, "POLE29"),
                                                   table.record.size(), table::kMaxFieldText);
  for (auto _ : state) {
    benchmark::DoNotOptimize(table::read_number_text(table::span_bytes(table.record, field)));
  }
}
BENCHMARK(BM_FieldReadLocated);

}  // namespace

BENCHMARK_MAIN();
