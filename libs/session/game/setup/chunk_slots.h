/*
 * Declares the chunk queries and hand-over functions that link the residency state with the rest
 * of the game. The queries take the game or world as const, while the functions that queue
 * deliveries or take notices and diagnostics need mutable access to the state they work on. A
 * chunk is named either by separate x and z chunk coordinates or by a ChunkPos.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "persistence/entity_chunk.h"
#include "persistence/poi_chunk.h"
#include "persistence/world.h"
#include "session/entities/player_state.h"
#include "session/game/state/game_messages.h"
#include "session/residency/chunk_slots.h"
#include "session/residency/game_world.h"
#include "session/residency/residency_state.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/loaded.h"

namespace loam {

struct LoadedGame;

// Chunk-stream hooks.
std::optional<ChunkPos> player_chunk(const GameWorld& world, const PlayerState& player);
std::optional<ChunkWindow> respawn_stream_chunk(const LoadedGame& game);
bool chunk_known(const LoadedGame& game, std::int32_t x, std::int32_t z);
bool chunk_known_or_queued(const LoadedGame& game, std::int32_t x, std::int32_t z);
// Blocks, entities, POI data, heightmaps and the read ticket are separate optionals, so a delivery
// can be queued with some of its parts absent.
void queue_chunk_delivery(ResidencyState& residency, std::int32_t x, std::int32_t z,
                          std::optional<LoadedWorld> block_chunk, std::optional<EntitySlot> entities,
                          std::optional<PoiSlot> poi, std::optional<SpawnHeightmaps> heightmaps,
                          std::optional<ReadTicket> ticket);
std::set<ChunkPos> queued_delivery_chunks(const LoadedGame& game);
std::set<ChunkPos> take_stream_notices(ResidencyState& residency);
std::vector<std::string> take_diagnostics(GameMessages& messages);
// Chunk-level queries of the residency update.
bool chunk_pinned(const LoadedGame& game, std::int32_t x, std::int32_t z);
bool chunk_has_tracked_entities(const LoadedGame& game, std::int32_t x, std::int32_t z);
// The field is optional and the outcome is a Result, so a caller has to deal with failure as well
// as with an absent slot.
Result<void> store_poi_chunk(LoadedGame& game, std::int32_t x, std::int32_t z, std::optional<PoiSlot> field);
// Whether a chunk of the column at chunk_x + dx, from chunk_z - 1 to chunk_z + 1, is missing or not full.
bool chunk_column_incomplete(std::int32_t chunk_x, std::int32_t chunk_z, const LoadedGame& game, std::int32_t dx);

}  // namespace loam
