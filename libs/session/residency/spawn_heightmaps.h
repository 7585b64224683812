#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "core/position.h"

namespace loam {

inline constexpr std::size_t kHeightmapColumns = 256;

// One chunk's three heightmaps as column heights, with the y range they were built for.
struct SpawnHeightmaps {
  std::array<std::int32_t, kHeightmapColumns> motion_blocking{};
  std::array<std::int32_t, kHeightmapColumns> world_surface{};
  std::array<std::int32_t, kHeightmapColumns> ocean_floor{};
  std::int32_t min_y = 0;
  std::int32_t max_y = 0;

  friend bool operator==(const SpawnHeightmaps&, const SpawnHeightmaps&) = default;
};

using HeightmapMap = std::map<ChunkPos, SpawnHeightmaps>;

}  // namespace loam
