#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace loam::testing {

// How long a test waits for another thread before it gives up. This is only the bound that turns a hang
// into a failure: no test relies on anything happening within it, so a loaded machine makes a test
// slower, never wrong.
inline constexpr std::chrono::seconds kWaitBound{120};

// Calls `done` until it answers true, pausing `pause` between calls; false once `kWaitBound` has passed.
inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds pause = std::chrono::milliseconds(1)) {
  const auto give_up = std::chrono::steady_clock::now() + kWaitBound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(pause);
  }
  return true;
}

}  // namespace loam::testing
