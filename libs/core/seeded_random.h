#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/random.h"

namespace loam {

// A column's draws: a uniform double, a Gaussian pair, then another uniform double.
struct GaussianDraw {
  double first = 0;
  double second = 0;
  float gauss_a = 0;
  float gauss_b = 0;
};

// The draws of a 48-bit generator seeded from the block column (x, z). Allocation-free.
GaussianDraw positional_gaussian(std::int32_t x, std::int32_t z);

// The xoroshiro128++ seed of a world's named random sequence.
XoroshiroRandom random_sequence_seed(std::int64_t world_seed, std::int32_t salt, bool include_world_seed,
                                     std::optional<std::string_view> identifier);

}  // namespace loam
