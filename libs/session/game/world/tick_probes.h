#pragma once

#include <concepts>
#include <cstdint>
#include <span>

#include "core/position.h"
#include "session/blocks/changes/pipeline.h"
#include "session/game/state/tick_state.h"
#include "session/residency/game_world.h"
#include "session/residency/probe_records.h"
#include "session/residency/world_tables.h"

namespace loam {

struct BlockLootContext;
struct BlockPlanReads;
struct FluidStateIds;
struct StateTables;

// What the random tick's probes read: the world with its light, the changes whose light is still
// pending, the tick's light and random-tick switches and the installed loot tables.
struct TickProbeReads {
  const GameWorld& world;
  const BlockChangeState& changes;
  const TickState& ticks;
  const WorldTables& installed;

  // From whatever holds these sub-states under these names, as `BlockReads` is built.
  template <class Holder>
  requires requires(const Holder& h) {
    { h.world } -> std::convertible_to<const GameWorld&>;
    { h.changes } -> std::convertible_to<const BlockChangeState&>;
    { h.ticks } -> std::convertible_to<const TickState&>;
    { h.installed } -> std::convertible_to<const WorldTables&>;
  }
  explicit TickProbeReads(const Holder& holder)
      : world(holder.world), changes(holder.changes), ticks(holder.ticks), installed(holder.installed) {}
};

// Light test and leaf probe.
// Whether the position (origin-relative) is lit to at least `threshold`, and the level read.
LightAnswer light_level_at_least(const TickProbeReads& reads, const IVec3& relative, std::uint8_t threshold);
// Whether one of the listed cells of a section (bits 0-3 x, 4-7 z, 8 and up y) holds decaying
// leaves whose removal could be carried out now; the loot roll of the first such leaves is kept.
// Waterlogged leaves plan a water source, interned through `tables` and remembered in `fluid_ids`.
bool probe_leaf_decay(const StateTables& tables, FluidStateIds& fluid_ids, const BlockPlanReads& plan,
                      const BlockLootContext& loot, std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                      std::span<const std::uint64_t> cells);

// Whether one listed cell (bits 0-3 x, 4-7 z, 8 and up y) holds a crop that can still grow.
bool section_has_growing_crop(const TickProbeReads& reads, std::int32_t chunk_x, std::int32_t chunk_z,
                              std::int8_t section_y, std::span<const std::uint64_t> cells);
// Whether one listed cell (index y, z, x) holds a snow layer under block light above 11 that would
// drop loot when it melts.
bool section_has_melting_snow(const TickProbeReads& reads, std::int32_t chunk_x, std::int32_t chunk_z,
                              std::int8_t section_y, std::span<const std::uint64_t> cells);

}  // namespace loam
