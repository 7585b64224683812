#include "core/random.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/sine_table.h"

namespace loam {
namespace {

TEST(Lcg48Random, SeedZeroSequences) {
  Lcg48Random r(0);
  std::vector<int> ints;
  for (int i = 0; i < 10; ++i) ints.push_back(r.next_int(10));
  EXPECT_EQ(ints, (std::vector<int>{0, 8, 9, 7, 5, 3, 1, 1, 9, 4}));

  Lcg48Random d(0);
  EXPECT_DOUBLE_EQ(d.next_double(), 0.730967787376657);
  EXPECT_DOUBLE_EQ(d.next_double(), 0.24053641567148587);
  EXPECT_DOUBLE_EQ(d.next_double(), 0.6374174253501083);
}

TEST(Lcg48Random, PowerOfTwoAndLargeBounds) {
  Lcg48Random r(42);
  EXPECT_EQ(r.next_int(16), 11);
  EXPECT_EQ(r.next_int(1000000007), 117392763);
  EXPECT_EQ(r.next_int(2147483647), 1467211248);
}

TEST(Lcg48Random, NextLongJoinsTwoSignedDrawsWithWrapping) {
  Lcg48Random zero(0);
  EXPECT_EQ(zero.next_long(), -4962768465676381896);
  // A negative low word borrows from the high one; the sum is taken modulo 2^64.
  for (std::uint64_t seed : {0ull, 1ull, 42ull, 0xFFFFFFFFFFFFull, 0x8000000000000000ull}) {
    Lcg48Random joined(seed);
    Lcg48Random parts(seed);
    const __int128 high = parts.next(32);
    const __int128 low = parts.next(32);
    const auto expected = static_cast<std::int64_t>(static_cast<std::uint64_t>((high << 32) + low));
    EXPECT_EQ(joined.next_long(), expected) << seed;
    EXPECT_EQ(joined.state(), parts.state()) << seed;
  }
}

TEST(Lcg48Random, JumpEqualsSteppingOneByOne) {
  for (std::uint64_t steps : {0ull, 1ull, 2ull, 3ull, 7ull, 64ull, 1000ull}) {
    Lcg48Random stepped(12345);
    for (std::uint64_t i = 0; i < steps; ++i) stepped.next(32);
    Lcg48Random jumped(12345);
    jumped.advance(Lcg48Random::jump(steps));
    EXPECT_EQ(jumped.state(), stepped.state()) << steps << " steps";
  }
  Lcg48Random a(7);
  Lcg48Random b(7);
  a.next(30);
  const int expected = a.next(30);
  EXPECT_EQ(b.next_after(Lcg48Random::jump(2), 30), expected);
}

TEST(SineTable, QuarterTurnsAndWrap) {
  EXPECT_EQ(sine_table::sin(0.0f), 0.0f);
  EXPECT_EQ(sine_table::cos(0.0f), 1.0f);
  EXPECT_NEAR(sine_table::sin(1.5707964f), 1.0f, 1e-6f);
  EXPECT_NEAR(sine_table::sin(-1.5707964f), -1.0f, 1e-6f);
  EXPECT_EQ(sine_table::index_of(-1.0f), static_cast<std::uint32_t>(-10430) & 0xFFFF);
  EXPECT_EQ(sine_table::index_of(std::numeric_limits<float>::quiet_NaN()), 0u);
  EXPECT_EQ(sine_table::index_of(1e30f), 0xFFFFu);  // saturates to the largest 32-bit value
}

}  // namespace
}  // namespace loam

#include "core/saturating.h"

namespace loam {
namespace {

TEST(Saturating, ConversionsHoldAtTheRangeAndFloorNegatives) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(saturating_cast<std::int32_t>(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(saturating_cast<std::int32_t>(-1.9), -1);
  EXPECT_EQ(saturating_cast<std::int32_t>(3e9), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(saturating_cast<std::int64_t>(-inf), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(saturating_floor(-1.5), -2);
  EXPECT_EQ(saturating_floor(-2.0f), -2);
  EXPECT_EQ(saturating_floor(2.999), 2);
  EXPECT_EQ(saturating_floor(-inf), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(saturating_floor(-2147483647.5), std::numeric_limits<std::int32_t>::min());
}

}  // namespace
}  // namespace loam
