#pragma once

#include <atomic>
#include <cstdint>

#include "platform/thread.h"

namespace loam::testing {

// A count that threads wait on to reach zero, as std::latch, for tests that hold a thread at a point.
// std::latch is not used: on Windows it waits through std::atomic::wait, which can miss the count
// reaching zero (see `platform::wait_while_equal`) and then waits for ever.
class Latch {
 public:
  explicit Latch(std::uint64_t count) : count_(count) {}
  Latch(const Latch&) = delete;
  Latch& operator=(const Latch&) = delete;

  void count_down() {
    if (count_.fetch_sub(1) == 1) platform::wake_waiters(count_);
  }
  bool try_wait() const { return count_.load() == 0; }
  void wait() const {
    for (std::uint64_t count = count_.load(); count != 0; count = count_.load())
      platform::wait_while_equal(count_, count);
  }
  void arrive_and_wait() {
    count_down();
    wait();
  }

 private:
  std::atomic<std::uint64_t> count_;
};

}  // namespace loam::testing
