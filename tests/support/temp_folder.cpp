// Scratch folders for the tests, on any system.
#include "temp_folder.hpp"

#include <algorithm>
#include <random>
#include <stdexcept>

namespace fixture {

TempFolder::TempFolder(const std::filesystem::path& in) {
  std::random_device random;
  const std::filesystem::path base = in.empty() ? std::filesystem::temp_directory_path() : in;
  // A random name that nobody else holds: create_directory is false for one that exists.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        base / ("invoice-export-" + std::to_string(random()) + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      path = candidate;
      return;
    }
  }
  throw std::runtime_error("no scratch folder could be created");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> entry_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // UTF-8 on every system, whatever letters the name holds.
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace fixture
