/*
 * Pins two seeded generators, a table-driven sine and saturating arithmetic to exact results. Some
 * generator tests compare draws with literals; others start two generators from the same state,
 * drive one through a shortcut and the other by single steps, and compare their states, so a wrong
 * number of draws shows even when the values agree. Each draw changes its generator, so the order
 * of calls is part of the expected values: an extra draw shifts those after it.
 */
#include "core/random.h"

#include <gtest/gtest.h>

#include <limits>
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
    // The 128-bit type holds the shifted high word plus the signed low word exactly, so the
    // reduction to 64 bits happens once, in the unsigned cast. The two draws must stay separate
    // statements to fix which one is high.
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
  // The jump includes the step of the draw itself: the second draw needs jump(2), not jump(1).
  EXPECT_EQ(b.next_after(Lcg48Random::jump(2), 30), expected);
}

TEST(SineTable, QuarterTurnsAndWrap) {
  EXPECT_EQ(sine_table::sin(0.0f), 0.0f);
  EXPECT_EQ(sine_table::cos(0.0f), 1.0f);
  // An index one entry off the quarter turn would still pass: entries are about 0.0001 radians
  // apart, and the sine is nearly flat here.
  EXPECT_NEAR(sine_table::sin(1.5707964f), 1.0f, 1e-6f);
  EXPECT_NEAR(sine_table::sin(-1.5707964f), -1.0f, 1e-6f);
  // The product is cut toward zero before masking: -10430 becomes 65536 - 10430 = 55106.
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
  // The floor goes down where the cast above cuts toward zero: -1.5 gives -2, while -1.9 cast
  // gives -1.
  EXPECT_EQ(saturating_floor(-1.5), -2);
  EXPECT_EQ(saturating_floor(-2.0f), -2);
  EXPECT_EQ(saturating_floor(2.999), 2);
  EXPECT_EQ(saturating_floor(-inf), std::numeric_limits<std::int32_t>::min());
  // The floor of this value is -2147483648, the lowest 32-bit integer, so the limit is reached
  // exactly and not by clamping.
  EXPECT_EQ(saturating_floor(-2147483647.5), std::numeric_limits<std::int32_t>::min());
}

TEST(Saturating, SumsAndDifferencesHoldAtTheRange) {
  constexpr auto u64_max = std::numeric_limits<std::uint64_t>::max();
  constexpr auto i32_max = std::numeric_limits<std::int32_t>::max();
  constexpr auto i32_min = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(saturating_add<std::uint64_t>(u64_max - 1, 1), u64_max);
  EXPECT_EQ(saturating_add<std::uint64_t>(u64_max - 1, 2), u64_max);
  EXPECT_EQ(saturating_sub<std::uint64_t>(3, 5), 0u);
  EXPECT_EQ(saturating_sub<std::uint64_t>(5, 3), 2u);
  EXPECT_EQ(saturating_add(i32_max, 1), i32_max);
  EXPECT_EQ(saturating_add(i32_min, -1), i32_min);
  // A sum that starts at the limit but moves back into the range must stay ordinary arithmetic.
  EXPECT_EQ(saturating_add(i32_min, 15), i32_min + 15);
  EXPECT_EQ(saturating_sub(i32_min, 1), i32_min);
  EXPECT_EQ(saturating_sub(i32_max, -1), i32_max);
}

TEST(Lcg48Random, DrawFormsFollowTheStep) {
  // State 0 steps to 0xB, whose top 31 bits are 0.
  Lcg48Random zero = Lcg48Random::from_state(0);
  EXPECT_EQ(zero.next_bounded(16), 0);
  EXPECT_EQ(zero.state(), 0xBu);

  Lcg48Random floats(0);
  EXPECT_EQ(floats.next_float(), 0.7309677600860596f);
  EXPECT_EQ(floats.next_float(), 0.8314409852027893f);

  Lcg48Random booleans(0);
  std::vector<bool> drawn;
  for (int i = 0; i < 8; ++i) drawn.push_back(booleans.next_boolean());
  // These come from the same steps as the floats above: 0.73 and 0.83 lie in the upper half of the
  // range and match the first two true values.
  EXPECT_EQ(drawn, (std::vector<bool>{true, true, false, true, true, false, true, false}));

  Lcg48Random bounded(42);
  EXPECT_EQ(bounded.next_bounded(16), 11);
  EXPECT_EQ(bounded.next_bounded(1000000007), 117392763);
}

TEST(RandomSources, BoundsOfZeroOrBelowDrawNothing) {
  Lcg48Random lcg(7);
  XoroshiroRandom xoroshiro{1, 2};
  for (std::int32_t bound : {0, -3, std::numeric_limits<std::int32_t>::min()}) {
    EXPECT_EQ(lcg.next_bounded(bound), std::nullopt);
    EXPECT_EQ(xoroshiro.next_bounded(bound), std::nullopt);
  }
  // A refused bound must leave the state untouched, or a caller that passes zero would shift all
  // its later draws.
  EXPECT_EQ(lcg.state(), Lcg48Random(7).state());
  EXPECT_EQ(xoroshiro, (XoroshiroRandom{1, 2}));
}

TEST(XoroshiroRandom, StepsWithLowAsFirstWord) {
  XoroshiroRandom small{1, 2};
  // The words add to 3, which rotated left by 17 bits is 0x60000; adding the low word 1 gives
  // 0x60001. With the words swapped the result would end in 2.
  EXPECT_EQ(small.next(), 0x60001u);
  EXPECT_EQ(small.next(), 0x260c000660007u);
  EXPECT_EQ(small.next(), 0x180acc04718606d3u);

  const XoroshiroRandom start{0x0123456789abcdefULL, 0xfedcba9876543210ULL};
  XoroshiroRandom floats = start;
  // The two words sum to all ones, which rotation leaves unchanged; adding the low word wraps to
  // 0x0123456789abcdee. Its top 24 bits are 0x012345, or 74565.
  EXPECT_EQ(floats.next_float(), 74565.0f * 0x1.0p-24f);
  EXPECT_EQ(floats.next_float(), 10513175.0f * 0x1.0p-24f);

  // The second bound rejects its first draw.
  XoroshiroRandom bounded = start;
  EXPECT_EQ(bounded.next_bounded(10), 5);
  EXPECT_EQ(bounded.next_bounded(1000000007), 409748696);
  EXPECT_EQ(bounded.next_bounded(2147483647), 1162709328);
  XoroshiroRandom counted = start;
  // Three bounded calls use four outputs: one, then two because of the rejection, then one.
  // Comparing whole states catches a miscount.
  for (int i = 0; i < 4; ++i) counted.next();
  EXPECT_EQ(bounded, counted);
  EXPECT_EQ(bounded.next_bounded(1), 0);

  XoroshiroRandom booleans = start;
  std::vector<bool> drawn;
  for (int i = 0; i < 4; ++i) drawn.push_back(booleans.next_boolean());
  EXPECT_EQ(drawn, (std::vector<bool>{false, false, false, true}));
}

TEST(RandomSources, TheInterfaceDrawsFromTheCallersGenerator) {
  Lcg48Random lcg(0);
  XoroshiroRandom xoroshiro{0x0123456789abcdefULL, 0xfedcba9876543210ULL};
  RandomSourceOf lcg_source(lcg);
  RandomSourceOf xoroshiro_source(xoroshiro);
  RandomSource& first = lcg_source;
  RandomSource& second = xoroshiro_source;
  EXPECT_EQ(first.next_float(), 0.7309677600860596f);
  EXPECT_EQ(second.next_bounded(10), 5);
  // The caller's generator continues with its second float; had the source drawn from a copy, this
  // would repeat 0.73.
  EXPECT_EQ(lcg.next_float(), 0.8314409852027893f);
  EXPECT_EQ(xoroshiro.next_bounded(1000000007), 409748696);
}

TEST(XoroshiroNextFloat, TopTwentyFourBitsOfTheNextOutput) {
  XoroshiroRandom random{0x0123456789ABCDEFull, 0xFEDCBA9876543210ull};
  EXPECT_EQ(random.next_float(), 74565.0f * 0x1.0p-24f);
  // The draw must also advance the state, not just read from it.
  EXPECT_NE(random, (XoroshiroRandom{0x0123456789ABCDEFull, 0xFEDCBA9876543210ull}));
}

}  // namespace
}  // namespace loam
