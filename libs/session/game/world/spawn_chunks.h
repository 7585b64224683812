#pragma once

#include <cstdint>
#include <optional>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "gamedata/tags/block_tags.h"
#include "persistence/entity_chunk.h"
#include "persistence/poi_chunk.h"
#include "session/residency/chunk_slots.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/loaded.h"

namespace loam {

struct DriverState;
struct GameWorld;
struct LoadedGame;
struct ResidencyState;
struct StateCaches;

namespace spawn_chunks {

// Appends the per-state table entries of every state the registry gained since they were built.
void extend_state_tables(const GameWorld& world, StateCaches& states, HeightmapState& heightmap);
// Builds the chunk's spawn heightmaps from its blocks and files them, before the first tick.
Result<void> prepare_chunk_spawn_heightmaps(const DriverState& driver, GameWorld& world,
                                            const HeightmapState& heightmap, ChunkPos chunk);
// The body of both initial spawn chunk imports: copies from `source`, or takes from it when `owner`
// (then `source` itself) is given.
Result<void> merge_initial_spawn_chunk(LoadedGame& game, std::int32_t x, std::int32_t z, const LoadedWorld& source,
                                       LoadedWorld* owner, EntitySlot entities, std::optional<PoiSlot> poi,
                                       std::optional<SpawnHeightmaps> heightmaps);

Result<void> set_heightmap_tags(const DriverState& driver, const GameWorld& world, StateCaches& states,
                                HeightmapState& heightmap, Shared<HeightmapBlockTags> tags);
// Set-up side data of the chunks read before the first tick.
Result<void> set_poi_chunks(const DriverState& driver, const GameWorld& world, ResidencyState& residency,
                            std::int32_t x, std::int32_t z, PoiSlot field);
Result<void> set_entity_chunks(const DriverState& driver, const GameWorld& world, ResidencyState& residency,
                               std::int32_t x, std::int32_t z, EntitySlot field);
Result<void> set_chunk_spawn_heightmaps(const DriverState& driver, GameWorld& world, const HeightmapState& heightmap,
                                        std::int32_t x, std::int32_t z, SpawnHeightmaps heightmaps);
Result<void> import_initial_spawn_chunks(LoadedGame& game, std::int32_t x, std::int32_t z, const LoadedWorld& source,
                                         EntitySlot entities, std::optional<PoiSlot> poi,
                                         std::optional<SpawnHeightmaps> heightmaps);
// Imports like `import_initial_spawn_chunks`, but takes the chunk, its ticks and its block entities
// out of `source`, so that a decoded area is never held twice; `source`'s other chunks stay.
Result<void> take_initial_spawn_chunk(LoadedGame& game, std::int32_t x, std::int32_t z, LoadedWorld& source,
                                      EntitySlot entities, std::optional<PoiSlot> poi,
                                      std::optional<SpawnHeightmaps> heightmaps);

// The spawn heightmaps of a loaded chunk, every column scanned down from its highest block.
Result<SpawnHeightmaps> build_spawn_heightmaps(const GameWorld& world, const HeightmapState& heightmap, ChunkPos chunk);

}  // namespace spawn_chunks
}  // namespace loam
