/*
 * Brings stairs shapes and fence arms up to date when the chunks around them may not be complete.
 * Work that cannot be settled waits in DeferredUpdates under the chunk it needs, stored by
 * absolute position because the origin-relative one is derived afresh on use. Stairs are filed and
 * cleared by refresh_stairs_shape; waiting fence pairs are taken out by
 * apply_deferred_connections, which either updates, refiles or drops them.
 */
#include "session/game/world/resident_chunk_updates.h"

#include <fmt/format.h>

#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/checked_position.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/game_events.h"
#include "session/blocks/placement/slabs_stairs.h"
#include "session/blocks/records/block_entities.h"
#include "session/blocks/redstone/sculk_sensor.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/fluid_tick_phase.h"
#include "session/game/world/placed_fences.h"
#include "session/residency/deferred_updates.h"
#include "world/collision.h"

namespace loam {
namespace {

constexpr std::array<IVec3, 4> kHorizontalNeighbours{{{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}}};

constexpr std::int32_t kWaterStairsDelay = 5;
constexpr std::int32_t kLavaStairsDelayNether = 10;
constexpr std::int32_t kLavaStairsDelay = 30;

}  // namespace

Result<bool> refresh_stairs_shape(BlockWrites& writes, const TickSchedule& schedule, DeferredUpdates& deferred,
                                  const IVec3& relative, BlockStateId state) {
  const BlockState* read = writes.world.world->state(state);
  // The size check comes first because a state id may lie beyond the octant table, and such a
  // state is not treated as stairs.
  if (!read || state >= writes.states.stairs_octants.size() || writes.states.stairs_octants[state].present != 1)
    return false;
  if (!writes.installed.blockstate_asset_ids || !(*writes.installed.blockstate_asset_ids)->contains(read->name))
    return false;
  const std::optional<StairsFacingHalf> facing_half = collision::stairs_facing_half(*read);
  if (!facing_half) return false;

  const std::optional<std::string> shape = loam::stair_shape_name(*facing_half, writes.reads(), relative);
  const std::optional<IVec3> absolute = writes.reads().absolute_position(relative);
  if (!absolute) return true;
  // Earlier filings go first, so that afterwards the stairs wait only under chunks that are still
  // missing, or under none once the shape is known.
  clear_deferred_stairs(deferred, *absolute);

  if (shape) {
    // An unchanged shape causes no write, and therefore no fluid tick and no further block
    // updates.
    if (const auto it = read->properties.find("shape"); it != read->properties.end() && it->second == *shape)
      return true;
    BlockState reshaped = *read;  // copied before interning can move the registry
    reshaped.properties["shape"] = *shape;
    const FluidState fluid = writes.reads().ticking_fluid(state).value_or(FluidState{});
    if (fluid.fluid != FluidState::Fluid::None) {
      // Water waits 5; lava waits 10 in the nether and 30 elsewhere.
      const std::int32_t delay = fluid.fluid == FluidState::Fluid::Water
                                     ? kWaterStairsDelay
                                     : (writes.world.is_nether ? kLavaStairsDelayNether : kLavaStairsDelay);
      fluid_ticks::schedule_fluid_tick(schedule, relative, fluid, delay);
    }
    const BlockStateId id = writes.hooks.intern_block_state(std::move(reshaped));
    pipeline::set_with_updates(writes, relative, id);
    return true;
  }

  for (const IVec3& offset : kHorizontalNeighbours) {
    const std::optional<IVec3> neighbour = deferred_updates::add(*absolute, offset);
    // Reached only when no shape could be determined. Neighbours in full chunks are skipped, and
    // stairs in a chunk corner can end up filed under two chunks.
    if (!neighbour || writes.reads().chunk_full_at(neighbour->x, neighbour->z)) continue;
    deferred.stairs[chunk_of(*neighbour)].insert(*absolute);
  }
  return true;
}

void apply_deferred_connections(LoadedGame& game) {
  if (!game.installed.fence_connection_tags) return;
  std::vector<ChunkPos> complete;
  // Finished chunks are collected first, because the loop below removes and inserts entries in
  // this same map.
  for (const auto& [chunk, pairs] : game.deferred.connections) {
    if (deferred_updates::chunk_complete(*game.world.world, chunk)) complete.push_back(chunk);
  }
  for (const ChunkPos& chunk : complete) {
    // Taking the node out lets a pair be refiled, even under the same chunk, without altering the
    // set being walked.
    const auto node = game.deferred.connections.extract(chunk);
    if (node.empty()) continue;
    for (const auto& [block, neighbour] : node.mapped()) {
      const std::optional<IVec3> relative = BlockReads(game).relative_position(block);
      if (!relative || !BlockReads(game).relative_position(neighbour)) {
        // A position that cannot be expressed relative to the origin drops the pair and leaves a
        // flag behind.
        game.deferred.update_overflow = 1;
        continue;
      }
      if (!BlockReads(game).chunk_full_at(block.x, block.z)) {
        game.deferred.connections[chunk_of(block)].insert({block, neighbour});
        continue;
      }
      const BlockStateId state = BlockReads(game).block_at(block);
      const BlockState* read = game.world.world->state(state);
      // The block may have been replaced while the pair waited; if it is no longer a fence, the
      // pair is dropped.
      if (!read || collision::fence_family(*read, game.world.world->traits(state)) == OptionalBool::None) continue;
      if (!BlockReads(game).chunk_full_at(neighbour.x, neighbour.z)) {
        // Refiled under the neighbour's chunk, since that is now the one the arm depends on.
        game.deferred.connections[chunk_of(neighbour)].insert({block, neighbour});
        continue;
      }
      const BlockStateId neighbour_state = BlockReads(game).block_at(neighbour);
      // The step from fence to neighbour: a fence at (15, 64, 0) with a neighbour at (16, 64, 0)
      // gives (1, 0, 0).
      const std::optional<IVec3> direction = deferred_updates::subtract(neighbour, block);
      if (!direction) {
        game.deferred.update_overflow = 1;
        continue;
      }
      fences::connection_state_update(BlockChangeContext(game).writes(), TickSchedule(game), StateTables(game),
                                      game.setup.fast_lava, *relative, state, *direction, neighbour_state);
    }
  }
}

}  // namespace loam
