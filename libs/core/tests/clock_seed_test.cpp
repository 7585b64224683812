#include "core/clock_seed.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

using std::chrono::system_clock;

TEST(ClockSeed, ReadsUnixNanosecondsAndZeroBefore1970) {
  const system_clock::time_point epoch{};
  EXPECT_EQ(clock_seed_at(epoch - std::chrono::seconds(5)), 0u);
  EXPECT_EQ(clock_seed_at(epoch - std::chrono::nanoseconds(1)), 0u);
  EXPECT_EQ(clock_seed_at(epoch), 0u);
  EXPECT_EQ(clock_seed_at(epoch + std::chrono::seconds(3) + std::chrono::nanoseconds(7)), 3'000'000'007u);
  // One nanosecond after 1970 gives its own sequence.
  EXPECT_EQ(clock_seeded(clock_seed_at(epoch + std::chrono::nanoseconds(1))).state(), 0x5DEECE66Cu);
  EXPECT_EQ(clock_seeded(0).state(), 0x5DEECE66Du);
  // Only the low 48 bits of the reading count.
  EXPECT_EQ(clock_seeded(1ull << 48).state(), clock_seeded(0).state());
  const std::uint64_t now = clock_seed();
  EXPECT_GT(now, 1'600'000'000ull * 1'000'000'000ull);
}

}  // namespace
}  // namespace loam
