#pragma once

#include <cstdint>
#include <optional>

#include "core/error.h"
#include "core/position.h"
#include "session/residency/chunk_slots.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/loaded.h"

namespace loam {

struct LoadedGame;

namespace spawn_chunks {

// Appends the per-state table entries of every state the registry gained since they were built.
void extend_state_tables(LoadedGame& game);
// Builds the chunk's spawn heightmaps from its blocks and files them, before the first tick.
Result<void> prepare_chunk_spawn_heightmaps(LoadedGame& game, ChunkPos chunk);
// The body of both initial spawn chunk imports: copies from `source`, or takes from it when `owner`
// (then `source` itself) is given.
Result<void> merge_initial_spawn_chunk(LoadedGame& game, std::int32_t x, std::int32_t z, const LoadedWorld& source,
                                       LoadedWorld* owner, EntitySlot entities, std::optional<PoiSlot> poi,
                                       std::optional<SpawnHeightmaps> heightmaps);

}  // namespace spawn_chunks
}  // namespace loam
