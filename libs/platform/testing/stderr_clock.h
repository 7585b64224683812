#pragma once

#include <functional>
#include <utility>

#include "platform/repeated_lines.h"

namespace loam::testing {

// Stops the clock of the process's standard error for as long as it lives, starting from a clean
// slate: a line repeated in the test is counted however slowly the test runs, and nothing goes quiet
// until `platform::flush_stderr_lines` writes it.
class StoppedStderrClock {
 public:
  StoppedStderrClock() {
    platform::flush_stderr_lines();
    previous_ = platform::standard_error_lines().set_clock([] { return platform::RepeatedLines::Clock::time_point{}; });
  }
  ~StoppedStderrClock() {
    platform::flush_stderr_lines();
    platform::standard_error_lines().set_clock(std::move(previous_));
  }
  StoppedStderrClock(const StoppedStderrClock&) = delete;
  StoppedStderrClock& operator=(const StoppedStderrClock&) = delete;

 private:
  std::function<platform::RepeatedLines::Clock::time_point()> previous_;
};

}  // namespace loam::testing
