/*
 * Checks two ways of deriving randomness from fixed inputs: a set of uniform and Gaussian draws
 * for a column, and the starting state of a named sequence. The column draws are compared exactly
 * with a plain step-by-step computation and also with literals, so an error shared by both
 * computations still shows.
 */
#include "core/seeded_random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace loam {
namespace {

// The same draws taken one step at a time from a plain generator.
GaussianDraw stepwise(std::int64_t seed) {
  Lcg48Random r(static_cast<std::uint64_t>(seed));
  GaussianDraw d;
  // The order of draws is part of the result: one uniform, then pairs until one is accepted, then
  // the second uniform. Moving a draw changes the values after it.
  d.first = r.next_double();
  double a = 0, b = 0, s = 0;
  // Pairs outside the unit circle are drawn again, and so is s == 0, which would put zero into the
  // logarithm and the division below.
  do {
    a = 2 * r.next_double() - 1;
    b = 2 * r.next_double() - 1;
    s = a * a + b * b;
  } while (s >= 1 || s == 0);
  const double m = std::sqrt(-2 * std::log(s) / s);
  d.gauss_a = static_cast<float>(a * m);
  d.gauss_b = static_cast<float>(b * m);
  d.second = r.next_double();
  return d;
}

TEST(PositionalGaussian, MatchesSingleStepsOfTheGenerator) {
  struct Case {
    std::int32_t x, z;
    std::int64_t seed;  // the column seed in wrapping 32-bit arithmetic, sign-extended
  };
  const Case cases[] = {
      {0, 0, 0}, {1, 0, 45242092}, {0, 1, 432472}, {17, -5, 762975558}, {-100000, INT32_MAX, -676781834},
  };
  for (const Case& c : cases) {
    const GaussianDraw got = positional_gaussian(c.x, c.z);
    const GaussianDraw want = stepwise(c.seed);
    EXPECT_EQ(got.first, want.first) << c.x << " " << c.z;
    EXPECT_EQ(got.gauss_a, want.gauss_a) << c.x << " " << c.z;
    EXPECT_EQ(got.gauss_b, want.gauss_b) << c.x << " " << c.z;
    EXPECT_EQ(got.second, want.second) << c.x << " " << c.z;
  }
  // Reference draws computed independently.
  const GaussianDraw origin = positional_gaussian(0, 0);
  EXPECT_EQ(origin.first, 0.730967787376657);
  // Column (0, 0) has seed 0, whose next doubles 0.24054 and 0.63742 give a = -0.51893 and b =
  // 0.27483. Then s = 0.3448 is accepted at once, and m = 2.4851 scales them to these two values.
  EXPECT_EQ(origin.gauss_a, -1.289573073387146f);
  EXPECT_EQ(origin.gauss_b, 0.6829853057861328f);
  EXPECT_EQ(origin.second, 0.5504370051176339);
  const GaussianDraw a = positional_gaussian(17, -5);
  EXPECT_EQ(a.first, 0.5673949350700257);
  EXPECT_EQ(a.gauss_a, 0.23807023465633392f);
  EXPECT_EQ(a.gauss_b, 1.2348507642745972f);
  EXPECT_EQ(a.second, 0.3944244860163677);
  const GaussianDraw b = positional_gaussian(-100000, INT32_MAX);  // wraps in 32 bits
  EXPECT_EQ(b.first, 0.5678579858710165);
  EXPECT_EQ(b.gauss_a, 0.4593822956085205f);
  EXPECT_EQ(b.gauss_b, -1.2090760469436646f);
  EXPECT_EQ(b.second, 0.8182264440546929);
}

TEST(RandomSequenceSeed, Words) {
  struct Case {
    std::int64_t world_seed;
    std::int32_t salt;
    bool include;
    std::optional<std::string_view> id;
    XoroshiroRandom expected;
  };
  const Case cases[] = {
      {999, 0, false, std::nullopt, {0x3564b439cd1e1f16ULL, 0x63cfc62a2b097592ULL}},
      {12345, -1, true, std::nullopt, {0x3548785d232d5f69ULL, 0x078fd00a1fc3b324ULL}},  // salt sign-extended
      {12345, -1, false, std::nullopt, {0xfe766ab13afab784ULL, 0x28b159defd9c7fbaULL}},
      {12345, 7, true, "voxelmoor:chests/village", {0x50a771885827517eULL, 0xeff0a63d36f1a3f6ULL}},
  };
  for (const Case& c : cases) {
    // The comparison covers both words of the starting state, before any draw is taken from it.
    EXPECT_EQ(random_sequence_seed(c.world_seed, c.salt, c.include, c.id), c.expected) << c.world_seed << " " << c.salt;
  }
}

}  // namespace
}  // namespace loam
