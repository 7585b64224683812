#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/position.h"
#include "core/shared.h"
#include "world/block_state.h"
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

}  // namespace loam
