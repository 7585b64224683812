/*
 * Files chunk data into a loaded game before its first tick: POI and entity slots, spawn
 * heightmaps, and whole chunks merged in from another world. The setters need the block chunk to
 * be loaded already, while the merge needs it to be absent. Heightmap tags come first, because
 * heightmaps are refused without them and new tags are refused once a heightmap is filed. A merge
 * can add block states to the registry, and extend_state_tables then brings the per-state tables
 * up to its size.
 */
#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "session/game/loaded_game.h"

namespace loam {

void LoadedGame::extend_state_tables() {
  const BlockStateRegistry& registry = world.world->block_states;
  build_state_caches(states, registry);
  // Without tags no behavior can be worked out. The list stays short until set_heightmap_tags
  // calls this method again.
  if (!heightmap.tags) return;
  const HeightmapBlockTags& tags = **heightmap.tags;
  // The index in the list is the state id, so work resumes at the first id without an entry: with
  // 10 entries and 12 states, only 10 and 11 are computed.
  for (std::size_t id = heightmap.behaviors.size(); id < registry.size(); ++id) {
    Result<HeightmapBehavior> behavior =
        services.entities->blocks_motion_state(*registry.get(static_cast<BlockStateId>(id)), tags);
    // A state whose behavior fails still gets an empty entry; leaving it out would shift every
    // later id by one.
    heightmap.behaviors.push_back(behavior ? std::optional{*behavior} : std::nullopt);
  }
}

Result<void> LoadedGame::set_heightmap_tags(Shared<HeightmapBlockTags> tags) {
  LOAM_TRY(no_tick_yet("heightmap tags must be set before the first tick"));
  // Changing the tags could reclassify blocks under heightmaps that are already filed.
  if (!world.heightmaps->empty()) return std::unexpected(Error::msg("heightmap tags are already in use"));
  // Worked out before anything is changed, so a failure keeps the former tags and behaviors. It
  // also has to read the tags before they are moved below.
  const HeightmapBehavior air =
      LOAM_TRY(services.entities->blocks_motion_state(BlockState{"voxelmoor:air", {}}, *tags));
  // Emptied so that extend_state_tables starts again at id 0; entries left here would still follow
  // the former tags.
  heightmap.behaviors.clear();
  heightmap.tags = std::move(tags);
  heightmap.air = air;
  extend_state_tables();
  return {};
}

namespace {

// Shared by the direct setter and the merge, so heightmaps meet the same conditions on either
// path. The bounds must equal the dimension's exactly.
Result<void> check_spawn_heightmaps(const LoadedGame& game, const SpawnHeightmaps& heightmaps) {
  if (!game.heightmap.tags) return fail("heightmap tags are unavailable");
  if (!spawn_heightmaps::primed(heightmaps)) return fail("spawn heightmaps have not been primed");
  if (heightmaps.min_y != game.world.min_y || heightmaps.max_y != game.world.top)
    return fail("heightmap bounds differ from the dimension");
  return {};
}

}  // namespace

Result<void> LoadedGame::set_poi_chunks(std::int32_t x, std::int32_t z, PoiSlot field) {
  LOAM_TRY(before_first_tick("POI chunks must be set before the first tick"));
  const ChunkPos c{x, z};
  if (!world.world->chunks.contains(c)) return fail("POI chunk has no loaded block chunk");
  // A POI slot is filed once and never replaced here, unlike the entity slot below, so edits
  // already made are not lost.
  if (residency.poi_slots.contains(c) || residency.poi_edited.contains(c))
    return fail("POI source was already captured or edited");
  LOAM_TRY(poi_chunk::validate_for(x, z, field));
  residency.poi_slots.emplace(c, std::move(field));
  return {};
}

Result<void> LoadedGame::set_entity_chunks(std::int32_t x, std::int32_t z, EntitySlot field) {
  LOAM_TRY(no_tick_yet("entity chunks must be set before the first tick"));
  const ChunkPos c{x, z};
  if (!world.world->chunks.contains(c)) return fail("entity chunk has no loaded block chunk");
  // An absent slot carries no document and so has no position to compare; it is filed as it is.
  if (field.is_present() && ((*field.document)->x != x || (*field.document)->z != z))
    return fail("entity chunk position mismatch");
  residency.entity_slots.insert_or_assign(c, std::move(field));
  // The cache entry is emptied along with the slot, since a former result would describe the
  // entities just replaced.
  residency.entity_collision_cache.insert_or_assign(c, std::nullopt);
  return {};
}

Result<void> LoadedGame::set_chunk_spawn_heightmaps(std::int32_t x, std::int32_t z, SpawnHeightmaps heightmaps) {
  LOAM_TRY(no_tick_yet("heightmaps must be set before the first tick"));
  if (!world.world->chunks.contains({x, z})) return fail("heightmap chunk is not loaded");
  LOAM_TRY(check_spawn_heightmaps(*this, heightmaps));
  heightmaps_mut().insert_or_assign(ChunkPos{x, z}, Shared<SpawnHeightmaps>::make(std::move(heightmaps)));
  return {};
}

Result<void> LoadedGame::prepare_chunk_spawn_heightmaps(ChunkPos chunk) {
  LOAM_TRY(no_tick_yet("heightmaps must be prepared before the first tick"));
  // The air behavior is set together with the tags, so its absence means that set_heightmap_tags
  // has not succeeded yet.
  if (!heightmap.air) return fail("heightmap tags are unavailable");
  SpawnHeightmaps built = LOAM_TRY(services.entities->build_spawn_heightmaps(*this, chunk));
  // Goes through the setter, so built heightmaps pass the same checks as supplied ones.
  return set_chunk_spawn_heightmaps(chunk.x, chunk.z, std::move(built));
}

Result<void> LoadedGame::import_initial_spawn_chunks(std::int32_t x, std::int32_t z, const LoadedWorld& source,
                                                     EntitySlot entities, std::optional<PoiSlot> poi,
                                                     std::optional<SpawnHeightmaps> heightmaps) {
  // The null owner selects copying, which leaves the source world unchanged.
  return merge_initial_spawn_chunk(x, z, source, nullptr, std::move(entities), std::move(poi), std::move(heightmaps));
}

Result<void> LoadedGame::take_initial_spawn_chunk(std::int32_t x, std::int32_t z, LoadedWorld& source,
                                                  EntitySlot entities, std::optional<PoiSlot> poi,
                                                  std::optional<SpawnHeightmaps> heightmaps) {
  return merge_initial_spawn_chunk(x, z, source, &source, std::move(entities), std::move(poi), std::move(heightmaps));
}

Result<void> LoadedGame::merge_initial_spawn_chunk(std::int32_t x, std::int32_t z, const LoadedWorld& source,
                                                   LoadedWorld* owner, EntitySlot entities, std::optional<PoiSlot> poi,
                                                   std::optional<SpawnHeightmaps> heightmaps) {
  // Every check down to the heightmaps runs before the first write, so a refused chunk leaves the
  // game unchanged.
  LOAM_TRY(before_first_tick("initial spawn chunks must be imported before the first tick"));
  const ChunkPos c{x, z};
  if (world.world->chunks.contains(c)) return fail("initial spawn chunk is already loaded");
  if (entities.is_present() && ((*entities.document)->x != x || (*entities.document)->z != z))
    return fail("entity chunk position mismatch");
  LOAM_TRY(poi_chunk::validate_for(x, z, poi));
  if (heightmaps) LOAM_TRY(check_spawn_heightmaps(*this, *heightmaps));
  // The ticks are copied out before the overlay call, which may change the source when it is also
  // the owner.
  std::vector<TickRecord> block_ticks, fluid_ticks;
  if (auto it = source.block_ticks.find(c); it != source.block_ticks.end()) block_ticks = it->second;
  if (auto it = source.fluid_ticks.find(c); it != source.fluid_ticks.end()) fluid_ticks = it->second;

  const std::size_t before = world.world->block_states.size();
  const std::expected<bool, OverlayError> copied =
      owner != nullptr ? world_mut().take_overlay_chunk(*owner, x, z) : world_mut().copy_overlay_chunk(source, x, z);
  if (!copied)
    return fail(fmt::format("cannot import initial spawn chunk {}, {}: {}", x, z, overlay_error_text(copied.error())));
  if (!*copied) return fail("initial spawn chunk is already loaded");
  // New states came with the chunk, and their ids lie past the end of the tables until these are
  // extended.
  if (world.world->block_states.size() != before) extend_state_tables();

  residency.entity_slots.insert_or_assign(c, std::move(entities));
  residency.entity_collision_cache.insert_or_assign(c, std::nullopt);
  // Replaces a slot already held for this chunk, where set_poi_chunks would refuse.
  if (poi) residency.poi_slots.insert_or_assign(c, std::move(*poi));
  if (heightmaps) heightmaps_mut().insert_or_assign(c, Shared<SpawnHeightmaps>::make(std::move(*heightmaps)));

  // A chunk that was indexed before is not indexed twice; its ticks are unparked in each ordering.
  // Where that fails, the whole ordering is dropped, and the other one is handled separately.
  if (residency.indexed_chunks.contains(c)) {
    for (std::optional<TickOrdering>* ordering : {&scheduled.block_ordering, &scheduled.fluid_ordering}) {
      if (*ordering && !(*ordering)->unpark_chunk(x, z)) ordering->reset();
    }
  } else {
    residency.indexed_chunks.insert(c);
    // Fluid ticks go before block ticks. Both lists have the same type, so the compiler would not
    // notice a swap.
    index_resident_chunk(x, z, fluid_ticks, block_ticks);
  }
  index_sculk_listeners(c);
  // The epochs move only after everything is filed; a failed merge does not raise them.
  ++world.change_epoch;
  ++world.resident_change_epoch;
  return {};
}

}  // namespace loam
