#include "core/simplex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace loam {
namespace {

// Expected values were computed independently from the generator and noise formulas.
TEST(Simplex, SeededPermutationAndOffsets) {
  const SimplexNoise noise = simplex::from_seed(2345, false);
  const std::array<std::uint8_t, 8> head = {64, 175, 124, 148, 10, 239, 244, 91};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), noise.permutation.begin()));
  EXPECT_DOUBLE_EQ(noise.x_offset, 239.02472691166943);
  EXPECT_DOUBLE_EQ(noise.y_offset, 143.76131717417817);

  // Without offsets the draws still happen: same permutation, zero offsets.
  const SimplexNoise plain = simplex::from_seed(2345, true);
  EXPECT_EQ(plain.permutation, noise.permutation);
  EXPECT_EQ(plain.x_offset, 0.0);
  EXPECT_EQ(plain.y_offset, 0.0);

  std::array<bool, 256> seen{};
  for (std::uint8_t v : noise.permutation) seen[v] = true;
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));

  // The generator is advanced in place: three doubles and 256 bounded ints.
  Lcg48Random random(2345);
  simplex::from_random(random, false);
  Lcg48Random stepped(2345);
  for (int i = 0; i < 3; ++i) stepped.next_double();
  for (int i = 0; i < 256; ++i) stepped.next_int(256 - i);
  EXPECT_EQ(random.state(), stepped.state());
}

TEST(Simplex, NoiseValues) {
  const SimplexNoise noise = simplex::from_seed(2345, false);
  const SimplexNoise plain = simplex::from_seed(2345, true);
  struct Case {
    double x, y, with_offsets, without_offsets;
  };
  const Case cases[] = {
      {0.0, 0.0, -0.42680787996905734, 0.0},
      {0.5, 0.25, 0.02486292261595326, -0.5048724443229176},
      {-12.75, 3.5, 0.00836827867115397, 0.44316010314777265},
      {1000.125, -200.5, 0.23696542102673157, -0.4374203818270464},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(simplex::noise_2d(noise, c.x, c.y), c.with_offsets) << c.x << " " << c.y;
    EXPECT_EQ(simplex::noise_2d(plain, c.x, c.y), c.without_offsets) << c.x << " " << c.y;
  }
  // On the diagonal x0 == y0 (the middle corner then contributes nothing either way).
  EXPECT_EQ(simplex::noise_2d(plain, 0.3, 0.3), -0.05854098436638799);
}

TEST(Simplex, HugeAndNonFiniteCoordinatesStayDefined) {
  const SimplexNoise plain = simplex::from_seed(2345, true);
  // Saturated cell coordinates whose sum passes the 32-bit range wrap instead of overflowing.
  EXPECT_EQ(simplex::noise_2d(plain, 2e9, 2e9), 0.0);
  EXPECT_EQ(simplex::noise_2d(plain, 3e9, 3e9), 0.0);
  EXPECT_EQ(simplex::noise_2d(plain, -3e9, -3e9), 0.0);
  EXPECT_TRUE(std::isnan(simplex::noise_2d(plain, std::nan(""), 0.0)));
}

}  // namespace
}  // namespace loam
