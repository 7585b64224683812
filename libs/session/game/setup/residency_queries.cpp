#include "session/game/setup/residency_queries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>
#include <vector>

#include "persistence/storage.h"
#include "session/entities/saved_entities.h"
#include "session/entities/world_border.h"
#include "session/game/player/spawn_search.h"
#include "session/game/state/loaded_game.h"
#include "session/residency/chunk_slots.h"

namespace loam {
namespace {

// What the streaming of the chunks round a pending respawn reads of the respawn decision.
struct RespawnStreamState {
  bool death_guard = false;  // either of the two death-state guards
  bool requested = false;
  bool use_world_spawn = false;  // the saved respawn point was found unusable
  std::optional<IVec3> cached_position;
};

// While the dead player waits, the chunk the respawn needs next: of the respawn block, or of the world
// spawn search's found position, candidate or scan column.
std::optional<RespawnStreamState> respawn_stream_state(const LoadedGame& game) {
  if (game.survival.death.state == kDeathStateAlive) return std::nullopt;
  const RespawnState& r = game.survival.respawn;
  const SpawnRespawnState& st = game.spawn_respawn;
  RespawnStreamState state;
  state.death_guard = game.survival.death.drops_failed != 0 || r.death_drops_done == 0;
  state.requested = true;
  state.use_world_spawn = st.world_spawn_search_active || !game.setup.saved_respawn;
  if (st.spawn_search_cache.form != SpawnSearchCache::Form::Empty)
    state.cached_position = spawn_search_focus(st.spawn_search_cache.search);
  return state;
}

std::optional<IVec3> spawn_within_border(const LoadedGame& game, const IVec3& spawn) {
  const WorldBorder& border = game.spawn_respawn.world_border;
  const Result<BorderBounds> bounds = world_border_bounds(border, spawn_game_time(game.driver));
  if (!bounds) return std::nullopt;
  const Result<BorderColumn> column = spawn_column_within_border(spawn, *bounds, border.center_x, border.center_z);
  if (!column) return std::nullopt;
  return IVec3{column->x, spawn.y, column->z};
}

// floor(v) saturated to 32 bits, NaN as 0: the chunk column a live entity counts in.
std::int32_t floor_to_i32(double v) {
  if (std::isnan(v)) return 0;
  const double f = std::floor(v);
  if (f <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (f >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(f);
}

ChunkPos entity_chunk_of(double x, double z) { return {floor_to_i32(x) >> 4, floor_to_i32(z) >> 4}; }

// floor(v) saturated to 64 bits, NaN as 0.
std::int64_t floor_to_i64(double v) {
  if (std::isnan(v)) return 0;
  const double f = std::floor(v);
  if (f <= -0x1p63) return std::numeric_limits<std::int64_t>::min();
  if (f >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(f);
}

std::optional<std::int32_t> player_chunk_axis(double local, std::int32_t origin) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(floor_to_i64(local), std::int64_t{origin}, &sum)) return std::nullopt;
  if (sum < std::numeric_limits<std::int32_t>::min() || sum > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(sum) >> 4;
}

}  // namespace

std::optional<ChunkPos> player_chunk(const GameWorld& world, const PlayerState& player) {
  const std::optional<std::int32_t> x = player_chunk_axis(player.position[0], world.origin.x);
  const std::optional<std::int32_t> z = player_chunk_axis(player.position[2], world.origin.z);
  if (!x || !z) return std::nullopt;
  return ChunkPos{*x, *z};
}

std::optional<ChunkWindow> respawn_stream_chunk(const LoadedGame& game) {
  const std::optional<RespawnStreamState> respawn = respawn_stream_state(game);
  if (!respawn || respawn->death_guard || !respawn->requested) return std::nullopt;
  std::optional<IVec3> position;
  if (respawn->use_world_spawn) {
    if (!game.setup.world_respawn) return std::nullopt;
    position =
        respawn->cached_position
            ? respawn->cached_position
            : spawn_within_border(game, IVec3{game.setup.world_respawn->point.x, game.setup.world_respawn->point.y,
                                              game.setup.world_respawn->point.z});
  } else {
    if (!game.setup.saved_respawn) return std::nullopt;
    const RespawnPoint& point = game.setup.saved_respawn->point;
    const std::string& dimension = game.world.world->dimension;
    const std::size_t colon = dimension.find(':');
    if (colon == std::string::npos || dimension.substr(0, colon) != point.dimension.namespace_ ||
        dimension.substr(colon + 1) != point.dimension.path)
      return std::nullopt;
    position = IVec3{point.x, point.y, point.z};
  }
  if (!position) return std::nullopt;
  return ChunkWindow{chunk_of(*position), 1};
}

bool chunk_known(const LoadedGame& game, std::int32_t x, std::int32_t z) {
  return residency::chunk_known(game.residency, *game.world.world, {x, z});
}

bool chunk_known_or_queued(const LoadedGame& game, std::int32_t x, std::int32_t z) {
  return residency::chunk_known_or_queued(game.residency, *game.world.world, {x, z});
}

std::set<ChunkPos> queued_delivery_chunks(const LoadedGame& game) {
  return residency::queued_delivery_chunks(game.residency);
}

bool chunk_pinned(const LoadedGame& game, std::int32_t x, std::int32_t z) {
  const ChunkPos chunk{x, z};
  if (residency::pinned(game.residency, chunk)) return true;
  const InventoryScreen& screen = game.inventory->screen;
  if (const auto* chest = std::get_if<ChestScreen>(&screen)) return chunk_of(chest->position) == chunk;
  if (const auto* pair = std::get_if<DoubleChestScreen>(&screen))
    return chunk_of(pair->position) == chunk || chunk_of(pair->second_position) == chunk;
  return false;
}

bool chunk_has_tracked_entities(const LoadedGame& game, std::int32_t x, std::int32_t z) {
  const ChunkPos chunk{x, z};
  const EntitySlot* slot = residency::entity_slot(game.residency, chunk);
  if (!slot || slot->is_wanted()) return false;
  if (slot->is_present() && game.residency.imports.item_chunks.contains(chunk) &&
      !entity_chunk::entities_list(**slot->document).empty())
    return true;
  if (items::any_item_in_chunk(game.items, x, z)) return true;
  for (const ExperienceOrb& orb : game.orbs.orbs) {
    if (entity_chunk_of(orb.position[0], orb.position[2]) == chunk) return true;
  }
  for (const FallingBlock& block : game.falling.blocks) {
    if (entity_chunk_of(block.position[0], block.position[2]) == chunk) return true;
  }
  return false;
}

Result<void> store_poi_chunk(LoadedGame& game, std::int32_t x, std::int32_t z, std::optional<PoiSlot> field) {
  return residency::store_poi_chunk(game.residency, {x, z}, std::move(field));
}

}  // namespace loam
