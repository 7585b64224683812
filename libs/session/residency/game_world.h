#pragma once

#include <cstdint>

#include "core/position.h"
#include "core/shared.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/block_state.h"
#include "world/loaded.h"

namespace loam {

// The world, its bounds and the local frame the player lives in.
struct GameWorld {
  Shared<LoadedWorld> world;
  std::int32_t min_y = 0;
  std::int32_t top = 0;  // exclusive
  IVec3 origin;          // world = local + origin
  bool is_nether = false;
  Shared<HeightmapMap> heightmaps = Shared<HeightmapMap>::make();
  std::uint64_t change_epoch = 0;
  std::uint64_t resident_change_epoch = 0;
};

// The states every game interns first, in this order.
struct DefaultBlocks {
  BlockStateId air = 0;
  BlockStateId grass_block = 0;  // snowy=false
  BlockStateId dirt = 0;
  BlockStateId stone = 0;
  BlockStateId stone_bricks = 0;
};

}  // namespace loam
