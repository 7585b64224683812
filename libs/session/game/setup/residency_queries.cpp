/*
 * Works out which chunk a waiting respawn needs loaded next. It first condenses the respawn
 * bookkeeping into a small state, then picks either the world spawn or the saved respawn point
 * from it, and returns a window of radius 1 round that block's chunk. An empty result means there
 * is nothing to stream for the respawn at present. It only reads, so it can be asked repeatedly as
 * the spawn search moves on.
 */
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
#include "session/game/state/tick_state.h"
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
std::optional<RespawnStreamState> respawn_stream_state(const RespawnReads& respawn) {
  if (respawn.survival.death.state == DeathState::Alive) return std::nullopt;
  const RespawnState& r = respawn.survival.respawn;
  const SpawnRespawnState& st = respawn.spawn_respawn;
  RespawnStreamState state;
  // Holds streaming back until the death drops are done, and for as long as they are marked as
  // failed.
  state.death_guard = respawn.survival.death.drops_failed != 0 || r.death_drops_done == 0;
  state.requested = true;
  // The world spawn is used when its search is already running or when there is no saved point to
  // go to.
  state.use_world_spawn = st.world_spawn_search_active || !respawn.setup.saved_respawn;
  // A search in progress supplies the position it is looking at, so the window follows the search
  // and not the fixed spawn point.
  if (st.spawn_search_cache.form != SpawnSearchCache::Form::Empty)
    state.cached_position = spawn_search_focus(st.spawn_search_cache.search);
  return state;
}

// Moves the spawn's x and z to a column inside the world border and keeps its y. The bounds are
// taken at the current game time; if the bounds or the column cannot be worked out, there is no
// position.
std::optional<IVec3> spawn_within_border(const RespawnReads& respawn, const IVec3& spawn) {
  const WorldBorder& border = respawn.spawn_respawn.world_border;
  const Result<BorderBounds> bounds = world_border_bounds(border, spawn_game_time(respawn.driver));
  if (!bounds) return std::nullopt;
  const Result<BorderColumn> column = spawn_column_within_border(spawn, *bounds, border.center_x, border.center_z);
  if (!column) return std::nullopt;
  return IVec3{column->x, spawn.y, column->z};
}

}  // namespace

std::optional<ChunkWindow> respawn_stream_chunk(const RespawnReads& respawn) {
  const std::optional<RespawnStreamState> state = respawn_stream_state(respawn);
  if (!state || state->death_guard || !state->requested) return std::nullopt;
  const SetupState& setup = respawn.setup;
  std::optional<IVec3> position;
  if (state->use_world_spawn) {
    if (!setup.world_respawn) return std::nullopt;
    const RespawnPoint& point = setup.world_respawn->point;
    // The border is consulted only when the search has no position of its own.
    position = state->cached_position ? state->cached_position
                                      : spawn_within_border(respawn, IVec3{point.x, point.y, point.z});
  } else {
    if (!setup.saved_respawn) return std::nullopt;
    const RespawnPoint& point = setup.saved_respawn->point;
    // The saved point counts only in the loaded dimension. The name is split at its first colon,
    // so "a:b/c" is compared as "a" and "b/c"; a name without a colon matches nothing.
    const std::string& dimension = respawn.reads.world.world->dimension;
    const std::size_t colon = dimension.find(':');
    if (colon == std::string::npos || dimension.substr(0, colon) != point.dimension.namespace_ ||
        dimension.substr(colon + 1) != point.dimension.path)
      return std::nullopt;
    position = IVec3{point.x, point.y, point.z};
  }
  if (!position) return std::nullopt;
  return ChunkWindow{chunk_of(*position), 1};
}

}  // namespace loam
