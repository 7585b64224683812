#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/position.h"
#include "core/shared.h"
#include "session/game/state/random_tick_cache.h"
#include "world/block_state.h"
#include "world/loaded.h"

namespace loam {

struct LoadedGame;

namespace random_ticks {

inline constexpr std::uint32_t kMultiplier = 3;
inline constexpr std::uint32_t kIncrement = 1013904223;
// From this many draws per section on, exact section tests replace the cheap non-empty checks.
inline constexpr std::int32_t kExactTestDraws = 65;

constexpr std::uint32_t step(std::uint32_t state) { return state * kMultiplier + kIncrement; }

// `steps` single steps at once: the affine map x -> 3x + c composed with itself by squaring, all in
// wrapping 32-bit arithmetic (the closed form c(3^n - 1)/2 would need the lost top bit of 3^n - 1).
constexpr std::uint32_t jump(std::uint32_t state, std::uint64_t steps) {
  std::uint32_t mul = 1, add = 0;                             // accumulated map
  std::uint32_t cur_mul = kMultiplier, cur_add = kIncrement;  // map of 2^k steps
  while (steps != 0) {
    if (steps & 1) {
      mul = mul * cur_mul;
      add = add * cur_mul + cur_add;
    }
    cur_add = cur_add * cur_mul + cur_add;
    cur_mul = cur_mul * cur_mul;
    steps >>= 1;
  }
  return state * mul + add;
}

// The cell of a section a generator state draws, as x, y, z inside the section.
constexpr IVec3 drawn_cell(std::uint32_t state) {
  const std::uint32_t v = state >> 2;
  return {static_cast<std::int32_t>(v & 15), static_cast<std::int32_t>((v >> 16) & 15),
          static_cast<std::int32_t>((v >> 8) & 15)};
}

// A state's class in the work list, by the traits the registry keeps beside it.
RandomTickClass classify(const BlockState& state, const BlockTraits& traits);

// Scans a section's 4096 cells into an index.
SectionTickIndex index_section(const SharedArray<BlockStateId, kSectionBlocks>& states,
                               const std::vector<RandomTickClass>& classes);

// The tick's random block ticks.
void run(LoadedGame& game);

}  // namespace random_ticks
}  // namespace loam
