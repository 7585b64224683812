/*
 * Checks that a lock breaks when an exception unwinds through a held guard, after which locking
 * yields an empty guard, and that clock-based seeds differ even at one clock reading.
 */
#include "core/breakable_lock.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/counter_seed.h"

namespace loam {
namespace {

TEST(BreakableLock, BreaksOnlyWhenAHolderLeavesByAnException) {
  BreakableLock<int> lock(1);
  {
    auto guard = lock.lock();
    ASSERT_TRUE(guard);
    **guard = 2;
  }
  EXPECT_FALSE(lock.is_broken());
  try {
    // An exception caught while holding the guard does not break it.
    auto guard = lock.lock();
    // This exception is caught inside the guard's scope, so the guard is not destroyed by
    // unwinding; the outer one does destroy it that way.
    try {
      throw std::runtime_error("inner");
    } catch (const std::runtime_error&) {
    }
    throw std::runtime_error("outer");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(lock.is_broken());
  EXPECT_FALSE(lock.lock());
}

TEST(BreakableLock, TestHookBreaksIt) {
  BreakableLock<int> lock;
  lock.mark_broken_for_testing();
  EXPECT_FALSE(lock.lock());
}

TEST(CounterSeed, SameClockGivesDifferentSeedsOneStepApart) {
  const std::uint64_t a = counter_seed_at(0);
  const std::uint64_t b = counter_seed_at(0);
  EXPECT_EQ(b - a, kCounterSeedStep);
  EXPECT_NE(counter_seed(), counter_seed());
}

}  // namespace
}  // namespace loam
