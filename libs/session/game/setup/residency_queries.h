#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "core/error.h"
#include "core/position.h"
#include "persistence/entity_chunk.h"
#include "persistence/poi_chunk.h"
#include "persistence/world.h"
#include "session/entities/player_state.h"
#include "session/game/player/spawn_search.h"
#include "session/residency/chunk_slots.h"
#include "session/residency/game_world.h"
#include "session/residency/residency_state.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/loaded.h"

namespace loam {

// What the chunk stream asks of the respawn: while the dead player waits, the chunk the respawn needs
// next.
std::optional<ChunkWindow> respawn_stream_chunk(const RespawnReads& respawn);

}  // namespace loam
