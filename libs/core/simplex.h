#pragma once

#include <array>
#include <cstdint>

#include "core/random.h"

namespace loam {

// 2D simplex noise with a seeded permutation; immutable once built and shared read-only.
struct SimplexNoise {
  std::array<std::uint8_t, 256> permutation{};
  double x_offset = 0;
  double y_offset = 0;
};

namespace simplex {

// Draws the offsets (kept only without `no_offsets`, drawn in both cases) and the permutation.
SimplexNoise from_random(Lcg48Random& random, bool no_offsets);
SimplexNoise from_seed(std::int64_t seed, bool no_offsets);

double noise_2d(const SimplexNoise& noise, double x, double y);

}  // namespace simplex
}  // namespace loam
