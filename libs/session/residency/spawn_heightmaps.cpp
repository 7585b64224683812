/*
 * Decides whether a chunk's heightmaps fit a world, checking tags, completeness and y range in
 * that order and reporting the first failure.
 */
#include "session/residency/spawn_heightmaps.h"

#include "session/residency/game_world.h"

namespace loam::spawn_heightmaps {

bool primed(const SpawnHeightmaps& heightmaps) {
  for (const auto& column : heightmaps.columns) {
    if (!column) return false;
  }
  return true;
}

Result<void> check_for_world(const SpawnHeightmaps& heightmaps, const HeightmapState& state, const GameWorld& world) {
  if (!state.tags) return fail("heightmap tags are unavailable");
  if (!primed(heightmaps)) return fail("spawn heightmaps have not been primed");
  // Both bounds must match exactly; a taller range that encloses the world's is refused too.
  if (heightmaps.min_y != world.min_y || heightmaps.max_y != world.top)
    return fail("heightmap bounds differ from the dimension");
  return {};
}

}  // namespace loam::spawn_heightmaps
