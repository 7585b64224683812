#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/position.h"
#include "gamedata/biome_list.h"
#include "session/blocks/rain.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/block_state.h"
#include "world/loaded.h"

namespace loam {

// A block state from its name and (property, value) pairs; a repeated property keeps its last value.
BlockState block_state_from_pairs(std::string_view name,
                                  std::span<const std::pair<std::string_view, std::string_view>> pairs);

// Decimal digits with an optional leading plus sign, at most 255.
std::optional<std::uint8_t> parse_u8(std::string_view text);

// What the rain test of a position needs; the caller derives the weather mode from the game.
struct RainQuery {
  std::uint8_t precipitation_selector = 1;  // 1: the biome's precipitation rule
  std::int32_t dimension_parameter = 0;     // what the precipitation rule takes with the position
  const HeightmapMap* heightmaps = nullptr;
  const PrecipitationBiomes* biomes = nullptr;
  const LoadedWorld* world = nullptr;
  IVec3 base;
  bool surface = false;      // the sky and surface tests apply to the dimension
  Rain weather = Rain::Dry;
};

// Whether rain falls on the block at base + offset.
Rain rain_exposure_at(const RainQuery& query, const IVec3& offset);

}  // namespace loam
