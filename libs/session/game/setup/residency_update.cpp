/*
 * Carries out one residency step: it applies the respawn window, follows a pending resident
 * window, evicts parked chunks and then takes deliveries in. Chunks move between the world's
 * resident map and the parked map, and their side data has to be kept or dropped in step with
 * them. Two flags gather what happened on the way. A changed resident set or origin triggers the
 * deferred block work, the epochs and the entity import, while the general flag only advances the
 * residency revision.
 */
#include "session/game/setup/residency_update.h"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "core/error.h"
#include "session/blocks/changes/block_reads.h"
#include "session/entities/chunk_holds.h"
#include "session/game/setup/chunk_deliveries.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/resident_entities.h"
#include "session/game/state/sculk_listeners.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/resident_chunk_updates.h"
#include "session/game/world/tick_scheduling.h"
#include "session/residency/residency.h"
#include "session/residency/residency_state.h"

namespace loam {
namespace {

// Clears what is stored beside a chunk once the parked chunk itself is gone. Each contains test
// keeps the mutable world or heightmaps from being requested when there is nothing to erase.
void drop_side_data_for_eviction(LoadedGame& game, ChunkPos chunk) {
  ResidencyState& r = game.residency;
  r.sculk.drop_chunk(chunk);
  r.poi_slots.erase(chunk);
  if (game.world.world->block_entities.contains(chunk)) game.world_mut().block_entities.erase(chunk);
  if (game.world.world->block_entity_overrides.contains(chunk)) game.world_mut().block_entity_overrides.erase(chunk);
  // The entity slot outlives the chunk while items, orbs or other entities in it are still
  // tracked.
  if (!chunk_has_tracked_entities(r, game.items, game.orbs, game.falling, chunk)) r.entity_slots.erase(chunk);
  r.entity_collision_cache.erase(chunk);
  if (game.world.heightmaps->contains(chunk)) game.heightmaps_mut().erase(chunk);
  // Saved ticks are left alone for a chunk that is still indexed.
  if (!r.indexed_chunks.contains(chunk)) {
    if (game.world.world->fluid_ticks.contains(chunk)) game.world_mut().fluid_ticks.erase(chunk);
    if (game.world.world->block_ticks.contains(chunk)) game.world_mut().block_ticks.erase(chunk);
  }
}

// Moves the origin to the window's centre chunk, shifting every origin-relative player position.
void follow_origin(GameWorld& world, PlayerState& player, GameMessages& messages, const ChunkWindow& window,
                   ResidencyFlags& flags) {
  const ChunkPos centre = window.centre;
  if (centre.x < kMinOriginChunk || centre.x > kMaxOriginChunk || centre.z < kMinOriginChunk ||
      centre.z > kMaxOriginChunk) {
    // The origin and the player stay as they were. A caller that needs the move has to compare the
    // origin afterwards, as the respawn step does.
    messages.diagnostics.push_back(fmt::format("chunk {}, {} cannot be used as a block origin", centre.x, centre.z));
    return;
  }
  const std::int32_t new_x = centre.x * 16, new_z = centre.z * 16;
  IVec3& origin = world.origin;
  if (new_x == origin.x && new_z == origin.z) return;
  // The shift is old origin minus new, so world positions stay the same. Moving the origin from
  // 160 to 192 gives -32: a player at local 40 lands at 8, and both mean world 200. The
  // subtraction is done in 64 bits so that far-apart origins cannot overflow.
  const double dx = static_cast<double>(std::int64_t{origin.x} - new_x);
  const double dz = static_cast<double>(std::int64_t{origin.z} - new_z);
  for (std::array<double, 3>* v : {&player.position, &player.box_min, &player.box_max, &player.previous_position,
                                   &player.view.previous_position, &player.view.current_position}) {
    (*v)[0] += dx;
    (*v)[2] += dz;
  }
  // Derived again from the shifted double position, so no float rounding builds up over many
  // moves.
  for (std::size_t i = 0; i < 3; ++i) player.view_position[i] = static_cast<float>(player.position[i]);
  origin.x = new_x;
  origin.z = new_z;
  flags.resident_changed = true;
}

// The saved ticks of a newly indexed chunk, copied out so that they can be scheduled after all
// chunk moves are finished.
struct Remembered {
  ChunkPos chunk;
  std::vector<TickRecord> fluid;
  std::vector<TickRecord> block;
};

// Swaps chunks between the resident and the parked map until the resident ones fit the window. The
// chunks are listed first because the maps cannot be changed while they are being walked.
void park_and_unpark(LoadedGame& game, const ChunkWindow& window, ResidencyFlags& flags) {
  ResidencyState& r = game.residency;
  std::vector<ChunkPos> to_park, to_unpark;
  for (const auto& [chunk, value] : game.world.world->chunks) {
    if (!window.holds(chunk)) to_park.push_back(chunk);
  }
  for (const auto& [chunk, value] : r.parked_chunks) {
    if (window.holds(chunk)) to_unpark.push_back(chunk);
  }
  // Requested chunks outside the window also count as work, since they have to be forgotten even
  // when no chunk moves.
  const std::set<ChunkPos>& absent = game.world.world->requested_chunks;
  if (to_park.empty() && to_unpark.empty() &&
      std::ranges::all_of(absent, [&](const ChunkPos& c) { return window.holds(c); }))
    return;

  // The tick orderings are adjusted while indexed_chunks still describes the state before the
  // move; unparking below adds to it.
  residency::park_ordering(game.scheduled.fluid_ordering, to_park, to_unpark, r.indexed_chunks);
  residency::park_ordering(game.scheduled.block_ordering, to_park, to_unpark, r.indexed_chunks);

  // Both questions are answered for every leaving chunk before the first one is taken out of the
  // world.
  std::set<ChunkPos> pinned, occupied;
  for (const ChunkPos& chunk : to_park) {
    if (chunk_pinned(r, game.inventory->screen, chunk)) pinned.insert(chunk);
    if (chunk_has_tracked_entities(r, game.items, game.orbs, game.falling, chunk)) occupied.insert(chunk);
  }

  LoadedWorld& world = game.world_mut();
  for (const ChunkPos& chunk : to_park) {
    auto node = world.chunks.extract(chunk);
    if (node.empty()) fatal("resident chunk was checked");
    flags.resident_changed = true;
    // A chunk that is pinned or needed for the respawn is parked with its side data intact. One
    // that is neither loses its side data below, and its blocks go when the extracted node is
    // destroyed.
    if (pinned.contains(chunk) || window_holds(r.respawn_window, chunk)) {
      r.parked_chunks.insert_or_assign(chunk, std::move(node.mapped()));
      flags.changed = true;
      continue;
    }
    r.sculk.drop_chunk(chunk);
    world.block_entities.erase(chunk);
    world.block_entity_overrides.erase(chunk);
    r.poi_slots.erase(chunk);
    // Tracked entities keep their slot even though the chunk leaves.
    if (!occupied.contains(chunk) && r.entity_slots.erase(chunk) > 0) flags.changed = true;
    r.entity_collision_cache.erase(chunk);
    if (game.world.heightmaps->contains(chunk)) {
      game.heightmaps_mut().erase(chunk);
      flags.changed = true;
    }
  }

  std::vector<Remembered> remembered;
  for (const ChunkPos& chunk : to_unpark) {
    auto node = r.parked_chunks.extract(chunk);
    if (node.empty()) fatal("parked chunk was checked");
    LoadedWorld& w = game.world_mut();
    w.chunks.insert_or_assign(chunk, std::move(node.mapped()));
    // The chunk is resident again, so it no longer counts as requested.
    w.requested_chunks.erase(chunk);
    // Only a chunk that was not yet indexed has its ticks scheduled, so a chunk parked and brought
    // back while still indexed does not get them twice.
    if (r.indexed_chunks.insert(chunk).second) {
      const auto fluid = w.fluid_ticks.find(chunk);
      const auto block = w.block_ticks.find(chunk);
      remembered.push_back({chunk, fluid != w.fluid_ticks.end() ? fluid->second : std::vector<TickRecord>{},
                            block != w.block_ticks.end() ? block->second : std::vector<TickRecord>{}});
    }
    flags.changed = true;
    flags.resident_changed = true;
  }
  // Runs after the unparking, so what remains is the set of requested chunks inside the window
  // that did not come from the parked map.
  std::erase_if(game.world_mut().requested_chunks, [&](const ChunkPos& c) { return !window.holds(c); });

  for (const Remembered& entry : remembered) {
    tick_scheduling::index_resident_chunk(game.driver, game.scheduled, game.ticks, game.messages.diagnostics,
                                          entry.chunk.x, entry.chunk.z, entry.fluid, entry.block);
    index_sculk_listeners(game.world, game.residency.sculk, game.messages.diagnostics, entry.chunk);
  }
}

// Removes parked chunks that no longer have a reason to stay: not pinned, and outside both the
// respawn and the resident window. They are collected first because erasing during the walk would
// invalidate the iterator.
void evict(LoadedGame& game, ResidencyFlags& flags) {
  ResidencyState& r = game.residency;
  std::vector<ChunkPos> to_evict;
  for (const auto& [chunk, value] : r.parked_chunks) {
    if (!chunk_pinned(r, game.inventory->screen, chunk) && !window_holds(r.respawn_window, chunk) &&
        !window_holds(r.resident_window, chunk))
      to_evict.push_back(chunk);
  }
  for (const ChunkPos& chunk : to_evict) {
    r.parked_chunks.erase(chunk);
    drop_side_data_for_eviction(game, chunk);
    flags.changed = true;
  }
}

// Refreshes stairs that were put off until the chunks they depend on were complete. The ready
// entries are taken out of the deferred map before any refresh, since the refresh is itself handed
// that deferred state. Merging them into one set gives a fixed order by position.
void deferred_stairs_follow_up(LoadedGame& game) {
  std::vector<ChunkPos> ready;
  for (const auto& [chunk, positions] : game.deferred.stairs) {
    if (deferred_updates::chunk_complete(*game.world.world, chunk)) ready.push_back(chunk);
  }
  std::set<IVec3> positions;
  for (const ChunkPos& chunk : ready) {
    auto node = game.deferred.stairs.extract(chunk);
    positions.merge(node.mapped());
  }
  for (const IVec3& position : positions) {
    const std::optional<IVec3> relative = BlockReads(game).relative_position(position);
    // A position with no form relative to the current origin is passed over and is not queued
    // again.
    if (!relative) continue;
    // Completeness is asked again for the position's own chunk; if it fails, the position goes
    // back to wait for a later step.
    if (!deferred_updates::chunk_complete(*game.world.world, chunk_of(position))) {
      game.deferred.stairs[chunk_of(position)].insert(position);
      continue;
    }
    (void)refresh_stairs_shape(BlockChangeContext(game).writes(), TickSchedule(game), game.deferred, *relative,
                               BlockReads(game).block_at(position));
  }
}

}  // namespace

void update_chunk_residency(LoadedGame& game) {
  ResidencyFlags flags;
  residency::apply_respawn_window(game.residency, flags);

  // The exchange empties the pending slot, so each requested move is acted on once.
  if (std::optional<ChunkWindow> window = std::exchange(game.residency.pending_resident_window, std::nullopt)) {
    // Set before the eviction below, which tests parked chunks against this window.
    game.residency.resident_window = *window;
    follow_origin(game.world, game.player, game.messages, *window, flags);
    park_and_unpark(game, *window, flags);
  }

  // Eviction goes ahead of the deliveries, so chunks no longer wanted are gone before new ones are
  // installed.
  evict(game, flags);
  chunk_deliveries::take_deliveries(game, flags);

  // Also true when only the origin moved, because relative positions then differ although the
  // chunks may be the same.
  if (flags.resident_changed) {
    deferred_stairs_follow_up(game);
    apply_deferred_connections(game);
    ++game.world.change_epoch;
    ++game.world.resident_change_epoch;
    if (game.residency.environment_switches[0] == 1) ++game.residency.environment_counter;
    game.residency.environment_switches[2] = 0;
  }
  // Before the first tick has completed, saved entities are imported even if the resident set did
  // not change.
  if (flags.resident_changed || game.driver.ticks_completed == 0) resident_entities::import_saved_entities(game);
  if (flags.changed) ++game.residency.revision;
}

}  // namespace loam
