#include "session/game/world/tick_probes.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include "core/checked_position.h"
#include "core/error.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/fluid_tick_phase.h"
#include "session/residency/probe_records.h"
#include "session/residency/tick_queues.h"

namespace loam {
namespace {

constexpr FluidState kWaterSource{FluidState::Fluid::Water, true, false, 8};
constexpr std::int32_t kMinChunkCoordinate = -(1 << 27);
constexpr std::int32_t kMaxChunkCoordinate = (1 << 27) - 1;

std::optional<std::int32_t> narrow(std::int64_t v) {
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

}  // namespace

LightAnswer light_level_at_least(const LoadedGame& game, const IVec3& relative, std::uint8_t threshold) {
  // A change waits in the pipeline's pending block light only when it alters the light.
  if (game.changes.sky_light_pending() || !game.changes.pending_block_light.empty()) return {};
  const LoadedWorld& w = *game.world.world;
  const std::optional<IVec3> at = world_from_local(game.world, relative);
  if (!at) return {};
  const auto chunk = w.chunks.find(chunk_of(*at));
  if (chunk == w.chunks.end() || !chunk->second->light_on) return {};
  const std::optional<std::uint8_t> sky = w.light_at(at->x, at->y, at->z, 1);
  if (!sky) return {};
  if (*sky >= threshold || w.dimension == kEndDimension) return {true, sky};
  if (game.ticks.light_switch != 0 && game.ticks.light_value_switch == 0) return {true, sky};
  if (game.ticks.light_switch != 0 && game.ticks.light_value_switch != 0) {
    const std::optional<std::uint8_t> block = w.light_at(at->x, at->y, at->z, 0);
    if (!block) return {false, sky};
    return {true, std::max(*sky, *block)};
  }
  return {false, sky};
}

bool probe_leaf_decay(LoadedGame& game, std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                      std::span<const std::uint64_t> cells) {
  if (chunk_x < kMinChunkCoordinate || chunk_x > kMaxChunkCoordinate || chunk_z < kMinChunkCoordinate ||
      chunk_z > kMaxChunkCoordinate)
    return false;
  for (const std::uint64_t cell : cells) {
    const std::uint64_t local_y = cell >> 8;
    if (local_y > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) continue;
    const auto y = narrow(std::int64_t{section_y} * 16 + static_cast<std::int64_t>(local_y));
    if (!y) continue;
    const IVec3 absolute{chunk_x * 16 + static_cast<std::int32_t>(cell & 15), *y,
                         chunk_z * 16 + static_cast<std::int32_t>((cell >> 4) & 15)};
    const std::optional<IVec3> relative = local_from_world(game.world, absolute);
    if (!relative) continue;

    const std::optional<BlockStateId> id = game.world.world->block_state_at(absolute.x, absolute.y, absolute.z);
    const BlockState* state = id ? game.world.world->state(*id) : nullptr;
    if (!state) continue;
    const std::optional<LeavesProperties> leaves = probe_records::leaves_properties(*state);
    if (!leaves || leaves->distance != 7 || leaves->persistent) continue;

    const BlockStateId replacement =
        leaves->waterlogged ? fluid_ticks::fluid_block_state(game, kWaterSource) : game.blocks.air;
    if (!plan_block_change_if_any(game, *relative, replacement, true, false)) continue;
    // The roll's advance stays with the game.
    if (!loam::roll_block_loot(game, *id, std::nullopt, false)) continue;
    return true;
  }
  return false;
}

}  // namespace loam
