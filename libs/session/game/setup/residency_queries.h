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
#include "session/residency/chunk_slots.h"
#include "session/residency/game_world.h"
#include "session/residency/residency_state.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/loaded.h"

namespace loam {

struct LoadedGame;

// What the chunk stream and the residency update ask of the whole game.
std::optional<ChunkPos> player_chunk(const GameWorld& world, const PlayerState& player);
std::optional<ChunkWindow> respawn_stream_chunk(const LoadedGame& game);
bool chunk_known(const LoadedGame& game, std::int32_t x, std::int32_t z);
bool chunk_known_or_queued(const LoadedGame& game, std::int32_t x, std::int32_t z);
std::set<ChunkPos> queued_delivery_chunks(const LoadedGame& game);
// Chunk-level queries of the residency update.
bool chunk_pinned(const LoadedGame& game, std::int32_t x, std::int32_t z);
bool chunk_has_tracked_entities(const LoadedGame& game, std::int32_t x, std::int32_t z);
Result<void> store_poi_chunk(LoadedGame& game, std::int32_t x, std::int32_t z, std::optional<PoiSlot> field);

}  // namespace loam
