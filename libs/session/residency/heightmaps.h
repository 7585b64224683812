#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "gamedata/tags/block_tags.h"
#include "persistence/chunk_nbt.h"
#include "persistence/heightmap.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/loaded.h"

namespace loam {

// One entry per state id; none marks a state whose behaviour could not be computed.
using HeightmapBehaviorTable = std::vector<std::optional<HeightmapBehavior>>;
using SectionMap = std::map<std::int8_t, Shared<Section>>;

namespace heightmaps {

Result<HeightmapBehavior> heightmap_behavior(const BlockState& state, const HeightmapBlockTags& tags);
Result<HeightmapBehavior> air_heightmap_behavior(const HeightmapBlockTags& tags);
// Every state of `registry` in id order; a state that fails gets none.
HeightmapBehaviorTable behavior_table(const BlockStateRegistry& registry, const HeightmapBlockTags& tags);

// `fallback` where the chunk holds no block data for the position.
Result<HeightmapBehavior> heightmap_behavior_at(const SectionMap& sections, const HeightmapBehaviorTable& table,
                                                const HeightmapBehavior& fallback, std::int32_t x, std::int32_t y,
                                                std::int32_t z);

// Fills the missing kinds, scanning each column down from `top_y`.
Result<void> prime_heightmaps(Heightmaps& maps, std::int32_t top_y, const SectionMap& sections,
                              const HeightmapBehaviorTable& table, const HeightmapBehavior& fallback);
// As `prime_heightmaps`, starting at the top of the highest section that holds a block other than air.
Result<void> prime_chunk_heightmaps(Heightmaps& maps, const SectionMap& sections, const HeightmapBehaviorTable& table,
                                    const HeightmapBehavior& fallback);

// The decoded chunk's sections beside the saved heightmaps of the same chunk.
Result<std::pair<SectionMap, Heightmaps>> load_chunk_heightmaps(const ChunkDocument& saved, const LoadedWorld& world,
                                                                std::int32_t min_y, std::int32_t max_y);
Result<Heightmaps> prepare_spawn_heightmaps(const ChunkDocument& saved, const LoadedWorld& world, std::int32_t min_y,
                                            std::int32_t max_y, const HeightmapBehaviorTable& table,
                                            const HeightmapBehavior& fallback);
// Pure: builds its own behaviour table from the tags, so reader threads can call it.
Result<Heightmaps> prepare_chunk_heightmaps(const ChunkDocument& saved, const LoadedWorld& world, std::int32_t min_y,
                                            std::int32_t max_y, const HeightmapBlockTags& tags);

// Follows one changed block: all three values are written, or none when one of them fails.
Result<void> spawn_heightmap_edit(Heightmaps& maps, std::int32_t x, std::int32_t y, std::int32_t z,
                                  const HeightmapBehavior& placed, const SectionMap& sections,
                                  const HeightmapBehaviorTable& table, const HeightmapBehavior& air);

}  // namespace heightmaps
}  // namespace loam
