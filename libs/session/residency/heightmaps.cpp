/*
 * Builds and maintains three height values for each column of a chunk. A value is one more than
 * the distance from min_y to the topmost block that counts for its kind, or 0 when none does.
 * Block states are first reduced to a behaviour table indexed by state id; loading decodes the
 * saved maps, priming scans downwards to fill the absent kinds, and later edits adjust the values.
 * An edit needs all three kinds present, so priming has to come first.
 */
#include "session/residency/heightmaps.h"

#include <fmt/format.h>

#include <array>

#include "resources/resource_id.h"
#include "world/block_traits.h"

namespace loam::heightmaps {
namespace {

constexpr std::size_t kMotion = 0, kSurface = 1;  // the ocean floor map is the third

// Decides whether a block can be the top of a column for one kind. A fluid that does not block
// motion counts for the motion and surface kinds but not for the ocean floor.
bool counts(std::size_t kind, const HeightmapBehavior& b) {
  switch (kind) {
    case kMotion: return b.blocks_motion || b.has_fluid;
    case kSurface: return !b.is_air;
    default: return b.blocks_motion;
  }
}

// Masking maps negative coordinates correctly too: x = -1, z = 2 gives 2 * 16 + 15 = 47.
std::size_t column_index(std::int32_t x, std::int32_t z) { return static_cast<std::size_t>((z & 15) * 16 + (x & 15)); }

// The one edit rule over any column layout: value v stands for the block at min_y + v - 1.
template <typename Columns>
Result<void> edit_columns(Columns& columns, std::int32_t min_y, std::int32_t max_y, std::int32_t x, std::int32_t y,
                          std::int32_t z, const HeightmapBehavior& placed, const SectionMap& sections,
                          const HeightmapBehaviorTable& table, const HeightmapBehavior& air) {
  if (y < min_y || y >= max_y) return fail("heightmap edit lies outside the dimension");
  const std::size_t index = column_index(x, z);
  // New values gather here first, so a failed block lookup returns before any column has changed.
  std::array<std::int64_t, 3> values{};
  for (std::size_t kind = 0; kind < 3; ++kind) {
    const std::int64_t v = static_cast<std::int64_t>((*columns[kind])[index]);
    // With min_y = -64, a value of 65 puts the top block at y = 0. A value of 0 gives min_y - 1,
    // which is below every position that can be edited.
    const std::int64_t top = min_y + v - 1;
    std::int64_t next = v;
    // A change below the top cannot move it. Placing a block that does not count above the top
    // falls through all branches and keeps v as well.
    if (y < top) {
      next = v;
    } else if (counts(kind, placed)) {
      // Placing a counting block above the top raises the value: y = 10 with min_y = -64 gives 75.
      next = y == top ? v : static_cast<std::int64_t>(y) - min_y + 1;
    } else if (y == top) {
      // The top block no longer counts, so the next one down takes over, or 0 if there is none.
      // Only blocks below y are read, so it does not matter whether the sections already hold the
      // edit.
      next = 0;
      for (std::int32_t t = y - 1; t >= min_y; --t) {
        const HeightmapBehavior below = LOAM_TRY(heightmap_behavior_at(sections, table, air, x, t, z));
        if (counts(kind, below)) {
          next = static_cast<std::int64_t>(t) - min_y + 1;
          break;
        }
      }
    }
    values[kind] = next;
  }
  for (std::size_t kind = 0; kind < 3; ++kind) {
    using Value = std::remove_cvref_t<decltype((*columns[kind])[index])>;
    (*columns[kind])[index] = static_cast<Value>(values[kind]);
  }
  return {};
}

}  // namespace

Result<HeightmapBehavior> heightmap_behavior(const BlockState& state, const HeightmapBlockTags& tags) {
  if (const auto it = state.properties.find("waterlogged"); it != state.properties.end()) {
    if (it->second != "true" && it->second != "false") return fail("invalid waterlogged state");
  }
  const ResourceId id = LOAM_TRY(ResourceId::parse(state.name));
  const std::string canonical = id.to_string();
  // Without this check an unknown block would merely be missing from the tag set and pass as one
  // that does not block motion.
  if (!tags.block_ids.contains(canonical)) return fail(fmt::format("block {} is absent from the registry", canonical));
  HeightmapBehavior b;
  b.blocks_motion = tags.blocks_motion.contains(canonical);
  const FluidState fluid = LOAM_TRY(state.fluid_state());
  b.has_fluid = fluid.fluid != FluidState::Fluid::None;
  b.is_air = block_traits::is_air(state.name);
  return b;
}

Result<HeightmapBehavior> air_heightmap_behavior(const HeightmapBlockTags& tags) {
  return heightmap_behavior(BlockState{"voxelmoor:air", {}}, tags);
}

HeightmapBehaviorTable behavior_table(const BlockStateRegistry& registry, const HeightmapBlockTags& tags) {
  HeightmapBehaviorTable table;
  table.reserve(registry.size());
  for (const BlockState& state : registry.values()) {
    Result<HeightmapBehavior> b = heightmap_behavior(state, tags);
    // A failing state keeps its slot, because the position in the vector has to equal the state
    // id. The failure surfaces only when a lookup meets that state.
    table.push_back(b ? std::optional(*b) : std::nullopt);
  }
  return table;
}

Result<HeightmapBehavior> heightmap_behavior_at(const SectionMap& sections, const HeightmapBehaviorTable& table,
                                                const HeightmapBehavior& fallback, std::int32_t x, std::int32_t y,
                                                std::int32_t z) {
  const std::int32_t sy = y >> 4;
  // Section keys are 8-bit, so the range is checked before the cast; a wrapped number could find a
  // different section. The shift rounds down, so y = -1 belongs to section -1.
  if (sy < -128 || sy > 127) return fail("heightmap section is out of range");
  const auto it = sections.find(static_cast<std::int8_t>(sy));
  if (it == sections.end() || !it->second->states) return fallback;
  const BlockStateId id = (*it->second->states)[Section::block_index(x, y, z)];
  if (id >= table.size() || !table[id]) return fail("block heightmap behavior is unavailable");
  return *table[id];
}

Result<void> prime_heightmaps(Heightmaps& maps, std::int32_t top_y, const SectionMap& sections,
                              const HeightmapBehaviorTable& table, const HeightmapBehavior& fallback) {
  auto& columns = maps.columns;
  if (columns[0] && columns[1] && columns[2]) return {};
  // A top of min_y - 1 is allowed and means there is nothing to scan, which leaves the fresh
  // values at 0. The 64-bit arithmetic keeps that subtraction from overflowing.
  if (top_y < static_cast<std::int64_t>(maps.min_y) - 1 || top_y >= maps.max_y)
    return fail("heightmap priming top is out of range");
  std::array<bool, 3> fresh{};
  std::array<std::array<std::uint32_t, kHeightmapColumns>, 3> made{};
  // Only the absent kinds are computed; those already present keep their saved values.
  for (std::size_t kind = 0; kind < 3; ++kind) fresh[kind] = !columns[kind];
  for (std::int32_t z = 0; z < 16; ++z) {
    for (std::int32_t x = 0; x < 16; ++x) {
      // Counts the absent kinds still without a value in this column, so the scan stops once each
      // has one.
      std::size_t missing = 0;
      for (bool f : fresh) missing += f ? 1 : 0;
      const std::size_t index = column_index(x, z);
      for (std::int32_t y = top_y; y >= maps.min_y && missing > 0; --y) {
        const HeightmapBehavior b = LOAM_TRY(heightmap_behavior_at(sections, table, fallback, x, y, z));
        if (b.is_air) continue;
        for (std::size_t kind = 0; kind < 3; ++kind) {
          // Here 0 also means "not found yet". That works because a found block stores at least 1,
          // the value for y = min_y.
          if (!fresh[kind] || made[kind][index] != 0 || !counts(kind, b)) continue;
          made[kind][index] = static_cast<std::uint32_t>(static_cast<std::int64_t>(y) + 1 - maps.min_y);
          --missing;
        }
      }
    }
  }
  // The results are stored only after every column has succeeded, so an error leaves the maps as
  // they were.
  for (std::size_t kind = 0; kind < 3; ++kind) {
    if (fresh[kind]) columns[kind] = made[kind];
  }
  return {};
}

Result<void> prime_chunk_heightmaps(Heightmaps& maps, const SectionMap& sections, const HeightmapBehaviorTable& table,
                                    const HeightmapBehavior& fallback) {
  if (maps.columns[0] && maps.columns[1] && maps.columns[2]) return {};
  // Starts one below the lowest block, the value that stays when no section holds anything but
  // air.
  std::int32_t top_y = maps.min_y - 1;
  // The map is ordered by section number, so walking it backwards meets the highest section first.
  for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
    const std::int32_t base = static_cast<std::int32_t>(it->first) * 16;
    if (base < maps.min_y || base >= maps.max_y || !it->second->states) continue;
    bool solid = false;
    for (const BlockStateId id : *it->second->states) {
      // A state of unknown behaviour counts as solid, so the scan starts high enough to meet it
      // and can report the failure.
      if (id >= table.size() || !table[id] || !table[id]->is_air) {
        solid = true;
        break;
      }
    }
    if (solid) {
      // Section 3 has base 48 and gives 63. This stays below max_y when max_y is a multiple of 16;
      // otherwise priming may refuse the top as out of range.
      top_y = base + 15;
      break;
    }
  }
  return prime_heightmaps(maps, top_y, sections, table, fallback);
}

Result<std::pair<SectionMap, Heightmaps>> load_chunk_heightmaps(const ChunkDocument& saved, const LoadedWorld& world,
                                                                std::int32_t min_y, std::int32_t max_y) {
  const auto it = world.chunks.find(ChunkPos{saved.x, saved.z});
  if (it == world.chunks.end()) return fail("heightmap chunk is missing");
  const Chunk& chunk = *it->second;
  // The saved document and the runtime chunk each carry a status, and both must be full before the
  // heightmaps of one are paired with the sections of the other.
  if (chunk.pos != ChunkPos{saved.x, saved.z} || !chunk_nbt::is_full_status(saved))
    return fail("heightmap chunk is incomplete");
  if (chunk.status != "voxelmoor:full") return fail("runtime chunk is incomplete");
  Heightmaps maps = LOAM_TRY(heightmap::decode(saved.root->tag, min_y, max_y));
  return std::pair{chunk.sections, std::move(maps)};
}

Result<Heightmaps> prepare_spawn_heightmaps(const ChunkDocument& saved, const LoadedWorld& world, std::int32_t min_y,
                                            std::int32_t max_y, const HeightmapBehaviorTable& table,
                                            const HeightmapBehavior& fallback) {
  auto [sections, maps] = LOAM_TRY(load_chunk_heightmaps(saved, world, min_y, max_y));
  LOAM_TRY(prime_chunk_heightmaps(maps, sections, table, fallback));
  return std::move(maps);
}

Result<Heightmaps> prepare_chunk_heightmaps(const ChunkDocument& saved, const LoadedWorld& world, std::int32_t min_y,
                                            std::int32_t max_y, const HeightmapBlockTags& tags) {
  auto [sections, maps] = LOAM_TRY(load_chunk_heightmaps(saved, world, min_y, max_y));
  // Returning here avoids building the behaviour table, which takes a pass over every registered
  // state.
  if (maps.columns[0] && maps.columns[1] && maps.columns[2]) return std::move(maps);
  const HeightmapBehaviorTable table = behavior_table(world.block_states, tags);
  const HeightmapBehavior air = LOAM_TRY(air_heightmap_behavior(tags));
  LOAM_TRY(prime_chunk_heightmaps(maps, sections, table, air));
  return std::move(maps);
}

Result<void> spawn_heightmap_edit(Heightmaps& maps, std::int32_t x, std::int32_t y, std::int32_t z,
                                  const HeightmapBehavior& placed, const SectionMap& sections,
                                  const HeightmapBehaviorTable& table, const HeightmapBehavior& air) {
  if (y < maps.min_y || y >= maps.max_y) return fail("heightmap edit lies outside the dimension");
  // The edit dereferences all three columns, so an absent one has to be turned away first.
  if (!maps.columns[0] || !maps.columns[1] || !maps.columns[2])
    return fail("spawn heightmap must be primed before an edit");
  return edit_columns(maps.columns, maps.min_y, maps.max_y, x, y, z, placed, sections, table, air);
}

}  // namespace loam::heightmaps
