// libFuzzer target: the whole export on tables made from the input, plus field access,
// the number rule and the price formatting on the raw bytes.
//
// Input layout: tables separated by kSeparator. Three or more parts are the invoice,
// positions and goods tables. Fewer parts replace tables of the sample invoice in
// examples/: one part (after a first byte that picks which table) replaces that table;
// two parts replace the positions and goods tables. The input's last byte chooses the
// options of the run (see options_of).
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_run.hpp"
#include "invoice/table_names.hpp"
#include "invoice/unit_price.hpp"
#include "table/field_access.hpp"
#include "table/number_text.hpp"
#include "table/table_file.hpp"
#include "temp_folder.hpp"

namespace {

constexpr std::string_view kSeparator = "\xFE\xFDTABELA\xFD\xFE";

std::vector<std::string> sample_tables;
// The export's folder, which goes when the fuzzer ends normally.
std::unique_ptr<fixture::TempFolder> work_folder;

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_file(const char* path, std::string_view bytes) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

std::vector<std::string_view> split(std::string_view data) {
  std::vector<std::string_view> parts;
  for (std::size_t at; (at = data.find(kSeparator)) != std::string_view::npos;) {
    parts.push_back(data.substr(0, at));
    data.remove_prefix(at + kSeparator.size());
  }
  parts.push_back(data);
  return parts;
}

// Field access and conversions straight on the bytes: the input's 32-byte blocks as
// descriptors, the input itself as a record.
void fuzz_field_access(std::string_view data) {
  std::vector<table::FieldDescriptor> descriptors;
  for (std::size_t at = 0; at + table::kDescriptorSize <= data.size() && descriptors.size() < 64;
       at += table::kDescriptorSize) {
    descriptors.push_back(table::decode_descriptor(
        std::span<const char, table::kDescriptorSize>(data.data() + at, table::kDescriptorSize)));
  }
  const std::span<const char> record(data.data(), data.size());
  for (const char* name : {"TOWAR", "ILOSC", "WART_ZL", "PODA_OBRO", ""}) {
    // As the sections read a field: placed once, then its bytes read as a number.
    const table::FieldSpan span = table::field_span(table::locate_field(descriptors, name),
                                                    record.size(), table::kMaxFieldText);
    const table::NumberText number = table::read_number_text(table::span_bytes(record, span));
    (void)table::truncate_to_long(number.value);
    char text[table::kMaxFieldText + 1];
    (void)table::get_field_text(descriptors, text, record, name, table::kMaxFieldText);
  }

  char price[invoice::kMaxUnitPriceLength];
  double value = 0;
  if (data.size() >= sizeof value) std::memcpy(&value, data.data(), sizeof value);
  (void)invoice::write_unit_price(value, price);
  (void)invoice::write_unit_price(table::read_number_text(data).value, price);
}

// The program's name and the options one byte chooses: bits 0 to 2 a code page to
// convert into (0 none), bit 3 the tables' code page named rather than read from their
// headers, then --warnings, --strict, --no-clobber and --tables=. .
std::vector<const char*> options_of(unsigned char choice) {
  constexpr const char* kTargets[] = {"--to-code=cp852", "--to-code=mazovia", "--to-code=cp1250",
                                      "--to-code=cp437", "--to-code=cp850",   "--to-code=cp1252",
                                      "--to-code=utf-8"};
  std::vector<const char*> argv = {"invoice-export"};
  if ((choice & 7U) != 0) argv.push_back(kTargets[(choice & 7U) - 1]);
  if ((choice & 8U) != 0) argv.push_back("--from-code=cp852");
  if ((choice & 16U) != 0) argv.push_back("--warnings");
  if ((choice & 32U) != 0) argv.push_back("--strict");
  if ((choice & 64U) != 0) argv.push_back("--no-clobber");
  if ((choice & 128U) != 0) argv.push_back("--tables=.");
  return argv;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const char* name : invoice::kTableNames) {
    sample_tables.push_back(read_file(std::string(EXAMPLES_FOLDER) + "/" + name));
  }
  // The export reads and writes in the working directory: give it a folder of its own,
  // in memory where the machine has one.
  work_folder = std::make_unique<fixture::TempFolder>(
      access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm") : std::filesystem::path());
  std::filesystem::current_path(work_folder->path);
  (void)std::atexit([] { work_folder.reset(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);
  fuzz_field_access(data);

  std::vector<std::string_view> tables(sample_tables.begin(), sample_tables.end());
  const std::vector<std::string_view> parts = split(data);
  if (parts.size() >= 3) {
    tables.assign(parts.begin(), parts.begin() + 3);
  } else if (parts.size() == 2) {
    tables[1] = parts[0];
    tables[2] = parts[1];
  } else if (!data.empty()) {
    tables[static_cast<unsigned char>(data[0]) % 3] = data.substr(1);
  }
  for (std::size_t i = 0; i < 3; ++i) write_file(invoice::kTableNames[i], tables[i]);

  std::vector<const char*> argv = options_of(data.empty() ? 0 : data.back());
  argv.push_back("faktura.txt");
  // A finished run holds back the signals libFuzzer's time limits rely on.
  sigset_t signals;
  sigprocmask(SIG_SETMASK, nullptr, &signals);
  (void)invoice_export::export_run(static_cast<int>(argv.size()), argv.data());
  sigprocmask(SIG_SETMASK, &signals, nullptr);
  return 0;
}
