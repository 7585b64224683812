#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
struct ResidencyState;
struct ScheduledTicks;
struct StateCaches;
struct TickState;

// What importing a spawn chunk before the first tick fills: the world with its per-state tables, the
// chunk's side data and listeners, and its saved ticks in the queues, with what failed to read.
struct SpawnChunkImport {
  const DriverState& driver;
  GameWorld& world;
  StateCaches& states;
  HeightmapState& heightmap;
  ResidencyState& residency;
  ScheduledTicks& scheduled;
  TickState& ticks;
  std::vector<std::string>& diagnostics;

  // From whatever holds these sub-states under the game's names, as `BlockReads` is built.
  template <class Holder>
  requires requires(Holder& h) {
    { h.driver } -> std::convertible_to<const DriverState&>;
    { h.world } -> std::convertible_to<GameWorld&>;
    { h.states } -> std::convertible_to<StateCaches&>;
    { h.heightmap } -> std::convertible_to<HeightmapState&>;
    { h.residency } -> std::convertible_to<ResidencyState&>;
    { h.scheduled } -> std::convertible_to<ScheduledTicks&>;
    { h.ticks } -> std::convertible_to<TickState&>;
    { h.messages.diagnostics } -> std::convertible_to<std::vector<std::string>&>;
  }
  explicit SpawnChunkImport(Holder& holder)
      : driver(holder.driver),
        world(holder.world),
        states(holder.states),
        heightmap(holder.heightmap),
        residency(holder.residency),
        scheduled(holder.scheduled),
        ticks(holder.ticks),
        diagnostics(holder.messages.diagnostics) {}
};

namespace spawn_chunks {

// Appends the per-state table entries of every state the registry gained since they were built.
void extend_state_tables(const GameWorld& world, StateCaches& states, HeightmapState& heightmap);
// Builds the chunk's spawn heightmaps from its blocks and files them, before the first tick.
Result<void> prepare_chunk_spawn_heightmaps(const DriverState& driver, GameWorld& world,
                                            const HeightmapState& heightmap, ChunkPos chunk);
// The body of both initial spawn chunk imports: copies from `source`, or takes from it when `owner`
// (then `source` itself) is given.
Result<void> merge_initial_spawn_chunk(const SpawnChunkImport& target, std::int32_t x, std::int32_t z,
                                       const LoadedWorld& source, LoadedWorld* owner, EntitySlot entities,
                                       std::optional<PoiSlot> poi, std::optional<SpawnHeightmaps> heightmaps);

Result<void> set_heightmap_tags(const DriverState& driver, const GameWorld& world, StateCaches& states,
                                HeightmapState& heightmap, Shared<HeightmapBlockTags> tags);
// Set-up side data of the chunks read before the first tick.
Result<void> set_poi_chunks(const DriverState& driver, const GameWorld& world, ResidencyState& residency,
                            std::int32_t x, std::int32_t z, PoiSlot field);
Result<void> set_entity_chunks(const DriverState& driver, const GameWorld& world, ResidencyState& residency,
                               std::int32_t x, std::int32_t z, EntitySlot field);
Result<void> set_chunk_spawn_heightmaps(const DriverState& driver, GameWorld& world, const HeightmapState& heightmap,
                                        std::int32_t x, std::int32_t z, SpawnHeightmaps heightmaps);
Result<void> import_initial_spawn_chunks(const SpawnChunkImport& target, std::int32_t x, std::int32_t z,
                                         const LoadedWorld& source, EntitySlot entities, std::optional<PoiSlot> poi,
                                         std::optional<SpawnHeightmaps> heightmaps);
// Imports like `import_initial_spawn_chunks`, but takes the chunk, its ticks and its block entities
// out of `source`, so that a decoded area is never held twice; `source`'s other chunks stay.
Result<void> take_initial_spawn_chunk(const SpawnChunkImport& target, std::int32_t x, std::int32_t z,
                                      LoadedWorld& source, EntitySlot entities, std::optional<PoiSlot> poi,
                                      std::optional<SpawnHeightmaps> heightmaps);

// The spawn heightmaps of a loaded chunk, every column scanned down from its highest block.
Result<SpawnHeightmaps> build_spawn_heightmaps(const GameWorld& world, const HeightmapState& heightmap, ChunkPos chunk);

}  // namespace spawn_chunks
}  // namespace loam
