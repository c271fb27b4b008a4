// Scratch folders for the tests, on any system.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace fixture {

// A fresh empty folder, removed with everything in it when the object goes: in base,
// or in the system's temporary folder when base is empty.
struct TempFolder {
  explicit TempFolder(const std::filesystem::path& base = {});
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::filesystem::path path;
};

// The names in folder, in UTF-8, sorted: to see that a run left nothing behind.
std::vector<std::string> entry_names(const std::filesystem::path& folder);

}  // namespace fixture
