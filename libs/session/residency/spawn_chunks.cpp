/*
 * Installs a game's heightmap tags and keeps one heightmap behaviour per registered block state,
 * growing that table together with the state caches.
 */
#include "session/residency/spawn_chunks.h"

#include <utility>

#include "session/game/loaded_game.h"

namespace loam {

bool spawn_heightmaps::primed(const SpawnHeightmaps& heightmaps) {
  for (const auto& column : heightmaps.columns) {
    if (!column) return false;
  }
  return true;
}

void LoadedGame::extend_state_tables() {
  const BlockStateRegistry& registry = world.world->block_states;
  build_state_caches(states, registry);
  if (!heightmap.tags) return;
  const HeightmapBlockTags& tags = **heightmap.tags;
  // Resumes at the first state without an entry, so the index stays equal to the state id.
  for (std::size_t id = heightmap.behaviors.size(); id < registry.size(); ++id) {
    Result<HeightmapBehavior> behavior =
        services.entities->blocks_motion_state(*registry.get(static_cast<BlockStateId>(id)), tags);
    heightmap.behaviors.push_back(behavior ? std::optional{*behavior} : std::nullopt);
  }
}

Result<void> LoadedGame::set_heightmap_tags(Shared<HeightmapBlockTags> tags) {
  LOAM_TRY(no_tick_yet("heightmap tags must be set before the first tick"));
  if (!world.heightmaps->empty()) return std::unexpected(Error::msg("heightmap tags are already in use"));
  // Computed before anything changes: if air fails, the former tags and behaviours stay in place.
  const HeightmapBehavior air =
      LOAM_TRY(services.entities->blocks_motion_state(BlockState{"voxelmoor:air", {}}, *tags));
  // Entries made under the former tags must go, or the extension would skip them as already
  // covered.
  heightmap.behaviors.clear();
  heightmap.tags = std::move(tags);
  heightmap.air = air;
  extend_state_tables();
  return {};
}

}  // namespace loam
