/*
 * Loads chunk data into a world before its first tick: entity and POI slots, spawn heightmaps and
 * whole chunks merged from another loaded world. The single-purpose setters check the tick guard
 * first, then the chunk and its data, and write last. Both whole-chunk imports end in one merge,
 * which also brings the per-state tables, the tick queues and the sculk listeners up to date.
 * Heightmap tags have to be installed before heightmaps can be built here, because installing them
 * fills the behaviour table that the builder reads.
 */
#include "session/game/world/spawn_chunks.h"

#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "session/game/state/restore.h"
#include "session/game/state/sculk_listeners.h"
#include "session/game/world/tick_scheduling.h"
#include "session/residency/game_world.h"
#include "session/residency/heightmaps.h"
#include "session/residency/residency_state.h"
#include "session/residency/scheduled_ticks.h"

namespace loam {

// Installs the tags and reworks the behaviour of every registered state under them. It refuses
// once a heightmap is filed, since the heightmaps filed below were checked against the tags
// installed at that time.
Result<void> spawn_chunks::set_heightmap_tags(const DriverState& driver, const GameWorld& world, StateCaches& states,
                                              HeightmapState& heightmap, Shared<HeightmapBlockTags> tags) {
  LOAM_TRY(restore::no_tick_yet(driver, "heightmap tags must be set before the first tick"));
  if (!world.heightmaps->empty()) return std::unexpected(Error::msg("heightmap tags are already in use"));
  // Air is resolved while the old tables are still whole, so tags that cannot classify it are
  // refused with nothing changed. It also has to come before `tags` is moved from.
  const HeightmapBehavior air = LOAM_TRY(heightmaps::heightmap_behavior(BlockState{"voxelmoor:air", {}}, *tags));
  // Emptying the table makes `extend_state_tables` start again at id 0. Otherwise it would keep
  // the old entries and work out only the ids beyond them.
  heightmap.behaviors.clear();
  heightmap.tags = std::move(tags);
  heightmap.air = air;
  spawn_chunks::extend_state_tables(world, states, heightmap);
  return {};
}

Result<void> spawn_chunks::set_poi_chunks(const DriverState& driver, const GameWorld& world, ResidencyState& residency,
                                          std::int32_t x, std::int32_t z, PoiSlot field) {
  LOAM_TRY(restore::before_first_tick(driver, "POI chunks must be set before the first tick"));
  const ChunkPos c{x, z};
  if (!world.world->chunks.contains(c)) return fail("POI chunk has no loaded block chunk");
  // POI data is filed at most once for a chunk and never over an edit. The `emplace` below
  // therefore cannot meet an existing key.
  if (residency.poi_slots.contains(c) || residency.poi_edited.contains(c))
    return fail("POI source was already captured or edited");
  LOAM_TRY(poi_chunk::validate_for(x, z, field));
  residency.poi_slots.emplace(c, std::move(field));
  return {};
}

Result<void> spawn_chunks::set_entity_chunks(const DriverState& driver, const GameWorld& world,
                                             ResidencyState& residency, std::int32_t x, std::int32_t z,
                                             EntitySlot field) {
  LOAM_TRY(restore::no_tick_yet(driver, "entity chunks must be set before the first tick"));
  const ChunkPos c{x, z};
  if (!world.world->chunks.contains(c)) return fail("entity chunk has no loaded block chunk");
  // Only a present slot has a document whose position can be compared; other slots are accepted as
  // they are. Unlike the POI setter, a second call for the same chunk replaces the first slot.
  if (field.is_present() && ((*field.document)->x != x || (*field.document)->z != z))
    return fail("entity chunk position mismatch");
  residency.entity_slots.insert_or_assign(c, std::move(field));
  // The cache entry is emptied together with the slot, so nothing worked out from an earlier slot
  // outlives it.
  residency.entity_collision_cache.insert_or_assign(c, std::nullopt);
  return {};
}

Result<void> spawn_chunks::set_chunk_spawn_heightmaps(const DriverState& driver, GameWorld& world,
                                                      const HeightmapState& heightmap, std::int32_t x, std::int32_t z,
                                                      SpawnHeightmaps heightmaps) {
  LOAM_TRY(restore::no_tick_yet(driver, "heightmaps must be set before the first tick"));
  if (!world.world->chunks.contains({x, z})) return fail("heightmap chunk is not loaded");
  LOAM_TRY(spawn_heightmaps::check_for_world(heightmaps, heightmap, world));
  world.heightmaps.make_mut().insert_or_assign(ChunkPos{x, z}, Shared<SpawnHeightmaps>::make(std::move(heightmaps)));
  return {};
}

Result<void> spawn_chunks::import_initial_spawn_chunks(const SpawnChunkImport& target, std::int32_t x, std::int32_t z,
                                                       const LoadedWorld& source, EntitySlot entities,
                                                       std::optional<PoiSlot> poi,
                                                       std::optional<SpawnHeightmaps> heightmaps) {
  // The null owner makes the merge copy, so `source` stays as it was.
  return spawn_chunks::merge_initial_spawn_chunk(target, x, z, source, nullptr, std::move(entities), std::move(poi),
                                                 std::move(heightmaps));
}

Result<void> spawn_chunks::take_initial_spawn_chunk(const SpawnChunkImport& target, std::int32_t x, std::int32_t z,
                                                    LoadedWorld& source, EntitySlot entities,
                                                    std::optional<PoiSlot> poi,
                                                    std::optional<SpawnHeightmaps> heightmaps) {
  // The same world is passed twice: as the one to read the saved ticks from, and as the owner that
  // gives the chunk up.
  return spawn_chunks::merge_initial_spawn_chunk(target, x, z, source, &source, std::move(entities), std::move(poi),
                                                 std::move(heightmaps));
}

namespace spawn_chunks {

// Safe to repeat: entries already in the behaviour table are kept and only the missing tail is
// added. Without tags the state caches are still built, and the behaviours wait for
// `set_heightmap_tags`.
void extend_state_tables(const GameWorld& world, StateCaches& states, HeightmapState& heightmap) {
  const BlockStateRegistry& registry = world.world->block_states;
  build_state_caches(states, registry);
  if (!heightmap.tags) return;
  const HeightmapBlockTags& tags = **heightmap.tags;
  // The table is indexed by state id, so it resumes at its own size. With 120 entries and 125
  // registered states, ids 120 to 124 are appended.
  for (std::size_t id = heightmap.behaviors.size(); id < registry.size(); ++id) {
    Result<HeightmapBehavior> behavior =
        heightmaps::heightmap_behavior(*registry.get(static_cast<BlockStateId>(id)), tags);
    // A state that cannot be classified still takes a place, as nullopt. Skipping it would shift
    // every later id by one.
    heightmap.behaviors.push_back(behavior ? std::optional{*behavior} : std::nullopt);
  }
}

Result<void> prepare_chunk_spawn_heightmaps(const DriverState& driver, GameWorld& world,
                                            const HeightmapState& heightmap, ChunkPos chunk) {
  LOAM_TRY(restore::no_tick_yet(driver, "heightmaps must be prepared before the first tick"));
  // `air` is set only after tags were accepted, so it doubles as the sign that they are installed.
  if (!heightmap.air) return fail("heightmap tags are unavailable");
  SpawnHeightmaps built = LOAM_TRY(build_spawn_heightmaps(world, heightmap, chunk));
  return spawn_chunks::set_chunk_spawn_heightmaps(driver, world, heightmap, chunk.x, chunk.z, std::move(built));
}

Result<void> merge_initial_spawn_chunk(const SpawnChunkImport& target, std::int32_t x, std::int32_t z,
                                       const LoadedWorld& source, LoadedWorld* owner, EntitySlot entities,
                                       std::optional<PoiSlot> poi, std::optional<SpawnHeightmaps> heightmaps) {
  LOAM_TRY(restore::before_first_tick(target.driver, "initial spawn chunks must be imported before the first tick"));
  const ChunkPos c{x, z};
  // Checked before anything is written, as are the entity, POI and heightmap data below.
  if (target.world.world->chunks.contains(c)) return fail("initial spawn chunk is already loaded");
  if (entities.is_present() && ((*entities.document)->x != x || (*entities.document)->z != z))
    return fail("entity chunk position mismatch");
  LOAM_TRY(poi_chunk::validate_for(x, z, poi));
  if (heightmaps) LOAM_TRY(spawn_heightmaps::check_for_world(*heightmaps, target.heightmap, target.world));
  std::vector<TickRecord> block_ticks, fluid_ticks;
  // The tick lists are copied out before the chunk is transferred, because taking the chunk also
  // removes its ticks from `source`. A chunk without an entry simply has none.
  if (auto it = source.block_ticks.find(c); it != source.block_ticks.end()) block_ticks = it->second;
  if (auto it = source.fluid_ticks.find(c); it != source.fluid_ticks.end()) fluid_ticks = it->second;

  // Remembered to tell whether the transfer registers block states the target did not know.
  const std::size_t before = target.world.world->block_states.size();
  const std::expected<bool, OverlayError> copied = owner != nullptr
                                                       ? target.world.world.make_mut().take_overlay_chunk(*owner, x, z)
                                                       : target.world.world.make_mut().copy_overlay_chunk(source, x, z);
  if (!copied)
    return fail(fmt::format("cannot import initial spawn chunk {}, {}: {}", x, z, overlay_error_text(copied.error())));
  // A transfer can end without an error and still report false, which counts as an already loaded
  // chunk.
  if (!*copied) return fail("initial spawn chunk is already loaded");
  // New ids need table entries before anything looks them up. If the registry grows from 900 to
  // 903 states, ids 900 to 902 are added to tables that were in step.
  if (target.world.world->block_states.size() != before)
    extend_state_tables(target.world, target.states, target.heightmap);

  target.residency.entity_slots.insert_or_assign(c, std::move(entities));
  target.residency.entity_collision_cache.insert_or_assign(c, std::nullopt);
  if (poi) target.residency.poi_slots.insert_or_assign(c, std::move(*poi));
  if (heightmaps)
    target.world.heightmaps.make_mut().insert_or_assign(c, Shared<SpawnHeightmaps>::make(std::move(*heightmaps)));

  // A chunk indexed earlier does not get its saved ticks queued again. Each existing ordering is
  // asked to unpark it instead, and one that cannot is dropped whole.
  if (target.residency.indexed_chunks.contains(c)) {
    for (std::optional<TickOrdering>* ordering : {&target.scheduled.block_ordering, &target.scheduled.fluid_ordering}) {
      if (*ordering && !(*ordering)->unpark_chunk(x, z)) ordering->reset();
    }
  } else {
    target.residency.indexed_chunks.insert(c);
    // Fluid ticks go before block ticks. Both lists have the same type, so swapping them would
    // compile unnoticed.
    tick_scheduling::index_resident_chunk(target.driver, target.scheduled, target.ticks, target.diagnostics, x, z,
                                          fluid_ticks, block_ticks);
  }
  index_sculk_listeners(target.world, target.residency.sculk, target.diagnostics, c);
  // The epochs move only after a completed import; each refusal above returns before them.
  ++target.world.change_epoch;
  ++target.world.resident_change_epoch;
  return {};
}

// Every column scanned down from the chunk's highest block, with the installed behaviour of each state.
Result<SpawnHeightmaps> build_spawn_heightmaps(const GameWorld& world, const HeightmapState& heightmap,
                                               ChunkPos chunk) {
  if (!heightmap.air) return fail("heightmap tags are unavailable");
  const auto found = world.world->chunks.find(chunk);
  // A key that holds no chunk is refused just like a missing key, since the sections are read
  // through it below.
  if (found == world.world->chunks.end() || !found->second) return fail("heightmap chunk is not loaded");
  SpawnHeightmaps maps;
  maps.min_y = world.min_y;
  maps.max_y = world.top;
  LOAM_TRY(heightmaps::prime_chunk_heightmaps(maps, found->second->sections, heightmap.behaviors, *heightmap.air));
  return maps;
}

}  // namespace spawn_chunks
}  // namespace loam
