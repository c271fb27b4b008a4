// A file that another program holds for a moment: the sales program writing a table,
// an importing program reading the invoice file. It is tried again, every tenth of a
// second, for two seconds at most, before the run gives up and says that it waited.
#pragma once

#include <chrono>
#include <thread>

#include "platform/files.hpp"

namespace output {

constexpr std::chrono::seconds kHeldFileWait{2};
constexpr std::chrono::milliseconds kHeldFileRetry{100};

// Calls attempt until it gives anything but in_use, or until kHeldFileWait has passed;
// waited is then kHeldFileWait when the file was still held, and stays as it was
// otherwise.
template <typename Attempt>
platform::Error retry_while_held(Attempt attempt, std::chrono::seconds& waited) {
  const auto give_up = std::chrono::steady_clock::now() + kHeldFileWait;
  for (;;) {
    const platform::Error error = attempt();
    if (error.problem != platform::Problem::in_use) return error;
    if (std::chrono::steady_clock::now() >= give_up) {
      waited = kHeldFileWait;
      return error;
    }
    std::this_thread::sleep_for(kHeldFileRetry);
  }
}

}  // namespace output
