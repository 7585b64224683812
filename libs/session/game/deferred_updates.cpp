/*
 * Settles block state that depends on neighbouring chunks, and registers a chunk's sculk sensors
 * as listeners. Work that cannot be finished yet is filed in maps keyed by the chunk it waits for
 * and holding absolute positions. Stairs are queued and withdrawn by the refresh itself, while
 * fence-like connections are drained in a separate pass once their chunk is complete. Sensor
 * indexing keeps a set of finished chunks, so repeated calls for one chunk cost a lookup.
 */
#include <fmt/format.h>

#include <array>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/checked_position.h"
#include "session/blocks/block_reads.h"
#include "session/game/loaded_game.h"
#include "world/collision.h"

namespace loam {
namespace {

constexpr std::array<IVec3, 4> kHorizontalNeighbours{{{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}}};

constexpr std::int32_t kWaterStairsDelay = 5;
constexpr std::int32_t kLavaStairsDelayNether = 10;
constexpr std::int32_t kLavaStairsDelay = 30;

}  // namespace

// True means the state was handled as stairs, not that a block changed: it also covers a shape
// that already matches, one that has to wait, and a position with no absolute form. False means
// the octant table, the installed asset ids or the facing and half do not mark the state as
// stairs.
Result<bool> LoadedGame::refresh_stairs_shape(const IVec3& relative, BlockStateId state) {
  const BlockState* read = world.world->state(state);
  if (!read || state >= states.stairs_octants.size() || states.stairs_octants[state].present != 1) return false;
  if (!installed.blockstate_asset_ids || !(*installed.blockstate_asset_ids)->contains(read->name)) return false;
  const std::optional<StairsFacingHalf> facing_half = collision::stairs_facing_half(*read);
  if (!facing_half) return false;

  const std::optional<std::string> shape = services.blocks->stair_shape_name(*this, *facing_half, relative);
  const std::optional<IVec3> absolute = BlockReads(*this).absolute_position(relative);
  if (!absolute) return true;
  // Old entries go first, whatever the outcome, so a block whose shape is now known is not left
  // waiting and an unknown one is queued afresh below.
  clear_deferred_stairs(*absolute);

  if (shape) {
    if (const auto it = read->properties.find("shape"); it != read->properties.end() && it->second == *shape)
      return true;
    BlockState reshaped = *read;  // copied before interning can move the registry
    reshaped.properties["shape"] = *shape;
    const FluidState fluid = services.blocks->block_tick_kind(*this, state);
    // The fluid was read from the old state, so stairs holding water or lava get their fluid tick
    // along with the reshaping. Any fluid other than water takes a lava delay: 10 in the nether,
    // 30 elsewhere.
    if (fluid.fluid != FluidState::Fluid::None) {
      const std::int32_t delay = fluid.fluid == FluidState::Fluid::Water
                                     ? kWaterStairsDelay
                                     : (world.is_nether ? kLavaStairsDelayNether : kLavaStairsDelay);
      services.fluids->schedule_fluid_tick(*this, relative, fluid, delay);
    }
    const BlockStateId id = services.blocks->intern_block_state(*this, std::move(reshaped));
    LOAM_TRY(services.blocks->set_block_with_updates(*this, relative, id));
    return true;
  }

  // Without a shape the block is filed once under each neighbouring chunk that is not full. For a
  // block at x = 15, the neighbour at x = 16 lies in the next chunk, so that chunk's key holds the
  // entry.
  for (const IVec3& offset : kHorizontalNeighbours) {
    const std::optional<IVec3> neighbour = deferred_updates::add(*absolute, offset);
    if (!neighbour || chunk_full_at(neighbour->x, neighbour->z)) continue;
    deferred.stairs[chunk_of(*neighbour)].insert(*absolute);
  }
  return true;
}

void LoadedGame::clear_deferred_stairs(const IVec3& absolute) {
  if (deferred.stairs.empty()) return;
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // The block's own chunk and those of its four neighbours are the only keys the queueing can use.
  // For a block in the middle of a chunk all five are the same, and the repeats find nothing left
  // to erase. The limit tests keep x and z from overflowing at the ends of the integer range.
  std::vector<ChunkPos> chunks{chunk_of(absolute)};
  if (absolute.x != kMin) chunks.push_back({(absolute.x - 1) >> 4, absolute.z >> 4});
  if (absolute.x != kMax) chunks.push_back({(absolute.x + 1) >> 4, absolute.z >> 4});
  if (absolute.z != kMin) chunks.push_back({absolute.x >> 4, (absolute.z - 1) >> 4});
  if (absolute.z != kMax) chunks.push_back({absolute.x >> 4, (absolute.z + 1) >> 4});
  for (const ChunkPos& chunk : chunks) {
    const auto it = deferred.stairs.find(chunk);
    if (it == deferred.stairs.end()) continue;
    it->second.erase(absolute);
    if (it->second.empty()) deferred.stairs.erase(it);
  }
}

void LoadedGame::apply_deferred_connections() {
  if (!installed.fence_connection_tags) return;
  // The finished chunks are listed first because the work below removes and adds keys in the map,
  // which would upset a loop running over it.
  std::vector<ChunkPos> complete;
  for (const auto& [chunk, pairs] : deferred.connections) {
    if (deferred_updates::chunk_complete(*world.world, chunk)) complete.push_back(chunk);
  }
  for (const ChunkPos& chunk : complete) {
    // Taking the whole node out lets a pair be filed again, even under the same chunk, without
    // touching the set being walked.
    const auto node = deferred.connections.extract(chunk);
    if (node.empty()) continue;
    for (const auto& [block, neighbour] : node.mapped()) {
      const std::optional<IVec3> relative = relative_position(block);
      if (!relative || !relative_position(neighbour)) {
        deferred.update_overflow = 1;
        continue;
      }
      if (!chunk_full_at(block.x, block.z)) {
        deferred.connections[chunk_of(block)].insert({block, neighbour});
        continue;
      }
      const BlockStateId state = block_at(block);
      const BlockState* read = world.world->state(state);
      if (!read || collision::fence_family(*read) == OptionalBool::None) continue;
      // The block is readable but its neighbour is not, so the pair now waits under the
      // neighbour's chunk.
      if (!chunk_full_at(neighbour.x, neighbour.z)) {
        deferred.connections[chunk_of(neighbour)].insert({block, neighbour});
        continue;
      }
      const BlockStateId neighbour_state = block_at(neighbour);
      const std::optional<IVec3> direction = deferred_updates::subtract(neighbour, block);
      if (!direction) {
        deferred.update_overflow = 1;
        continue;
      }
      services.blocks->connection_state_update(*this, *relative, state, *direction, neighbour_state);
    }
  }
}

}  // namespace loam

namespace loam {

void LoadedGame::index_sculk_listeners(ChunkPos chunk) {
  SculkIndex& sculk = residency.sculk;
  if (sculk.indexed_chunks.contains(chunk)) return;
  const BlockEntityData* entities = world.world->chunk_block_entities(chunk);
  if (!entities) return;
  Result<std::vector<LoadedSensor>> loaded = services.blocks->sculk_sensor_block_entity_load(*this, *entities, chunk);
  if (!loaded) {
    messages.diagnostics.push_back(
        fmt::format("sculk listeners in chunk {}, {}: {}", chunk.x, chunk.z, loaded.error().to_string()));
    return;
  }
  // Marked only after the load succeeded: a chunk with no entity data or a failed load stays
  // unmarked and is tried again on the next call.
  sculk.indexed_chunks.insert(chunk);
  for (LoadedSensor& sensor : *loaded) {
    const IVec3 q = sensor.position;
    if (sculk.detached.contains(q)) continue;
    const BlockState* state = world.world->block_state_ref_at(q.x, q.y, q.z);
    const std::optional<SculkSensorState> parsed =
        state ? services.blocks->parse_sculk_sensor_state(*state) : std::nullopt;
    if (!parsed || parsed->variant != sensor.calibrated) {
      messages.diagnostics.push_back(
          fmt::format("sculk listener at [{}, {}, {}] disagrees with its block", q.x, q.y, q.z));
      continue;
    }
    if (sculk.sensors.contains(q)) continue;
    // The pending test must come before the next line, which moves the listener out of the sensor.
    if (sensor.listener.event || sensor.listener.selector.event) sculk.pending.insert(q);
    sculk.sensors.emplace(q, SensorListener{std::move(sensor.listener), 0, sensor.calibrated});
  }
}

}  // namespace loam
