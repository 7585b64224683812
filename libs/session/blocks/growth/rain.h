#pragma once

#include <cstdint>

#include "core/position.h"
#include "gamedata/dimensions/biome_list.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/loaded.h"

namespace loam {

// Whether rain falls: as the game's weather runs, or on one block or entity. Unknown where the sky, the
// heightmap, the biome or the weather itself cannot tell.
enum class Rain : std::uint8_t { Dry, Raining, Unknown };

// What the rain test of a position needs; the caller derives the weather mode from the game.
struct RainQuery {
  std::uint8_t precipitation_selector = 1;  // 1: the biome's precipitation rule
  std::int32_t dimension_parameter = 0;     // what the precipitation rule takes with the position
  const HeightmapMap* heightmaps = nullptr;
  const PrecipitationBiomes* biomes = nullptr;
  const LoadedWorld* world = nullptr;
  IVec3 base;
  bool surface = false;  // the sky and surface tests apply to the dimension
  Rain weather = Rain::Dry;
};

// Whether rain falls on the block at base + offset.
Rain rain_exposure_at(const RainQuery& query, const IVec3& offset);

}  // namespace loam
