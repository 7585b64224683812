#pragma once

// What random ticks can change, indexed once per light revision: each state's class by the traits the
// registry keeps beside it, each section's cells of those classes, and the generator that draws the
// cells, which the tick over the game walks.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/position.h"
#include "core/shared.h"
#include "world/block_state.h"
#include "world/block_traits.h"
#include "world/loaded.h"

namespace loam {

// What a random tick can do to a state.
enum class RandomTickClass : std::uint8_t {
  None = 0,
  LitRedstoneOre = 1,
  SnowLayer = 2,
  DryFarmland = 3,  // moisture below 7
  WetFarmland = 4,
  DecayingLeaves = 5,
  GrowingCrop = 6,
};

// The cells of one section that random ticks can change. The block storage is held weakly: the
// index must not keep an old storage alive, or every later write to the section would copy it.
struct SectionTickIndex {
  Weak<std::array<BlockStateId, kSectionBlocks>> storage;
  std::vector<std::uint16_t> snow;
  std::vector<std::uint16_t> farmland;
  std::vector<std::uint16_t> leaves;
  std::vector<std::uint16_t> crops;
  std::uint32_t ore_count = 0;
  std::uint32_t crop_count = 0;

  bool idle() const { return snow.empty() && farmland.empty() && leaves.empty() && crop_count == 0 && ore_count == 0; }
};

struct SectionWork {
  ChunkPos chunk;
  std::int8_t section_y = 0;
  SectionTickIndex index;
};

// The per-state classes and the section indices, valid for one value of `light_revision`.
struct RandomTickCache {
  bool valid = false;
  std::uint64_t light_revision = 0;
  // No state of `idle_registry` reacts, as its first `classes.size()` states showed: nothing ticks
  // until a state is added or the registry is another.
  bool idle = false;
  const void* idle_registry = nullptr;
  std::vector<RandomTickClass> classes;
  // Sections in visiting order: chunk order, then ascending section y.
  std::vector<SectionWork> work;
};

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

// The most age a crop grows to; none for a block that is no crop.
std::optional<std::uint8_t> crop_max_age(NamedBlock kind);

// A property of one digit from 0 to `max`; none when it is absent or another value.
std::optional<std::uint8_t> single_digit(const BlockState& state, const char* key, char max);

}  // namespace random_ticks
}  // namespace loam
