#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/checked_position.h"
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

// A block position beyond the 32-bit range in the other frame has no counterpart there.
inline std::optional<IVec3> world_from_local(const GameWorld& world, const IVec3& local) {
  return checked_add(local, world.origin);
}
inline std::optional<IVec3> local_from_world(const GameWorld& world, const IVec3& absolute) {
  return checked_sub(absolute, world.origin);
}
// Points are doubles, and every local point has a world counterpart.
inline std::array<double, 3> world_point(const GameWorld& world, const std::array<double, 3>& local) {
  return {local[0] + world.origin.x, local[1] + world.origin.y, local[2] + world.origin.z};
}

// The states every game interns first, in this order.
struct DefaultBlocks {
  BlockStateId air = 0;
  BlockStateId grass_block = 0;  // snowy=false
  BlockStateId dirt = 0;
  BlockStateId stone = 0;
  BlockStateId stone_bricks = 0;
};

}  // namespace loam
