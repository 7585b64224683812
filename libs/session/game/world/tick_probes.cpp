/*
 * Scans the listed cells of one chunk section for random tick work: leaves that would decay, crops
 * that can still grow and snow whose melting would drop loot. Each scan decodes the cell number,
 * reads the block state, filters on its properties and stops at the first cell that qualifies. The
 * crop scan asks light_level_at_least, which gives no level while light changes are pending; the
 * snow scan reads the section's stored block light directly. The leaf scan also plans a block
 * change and draws a loot roll, so calling it can do more than answer the question.
 */
#include "session/game/world/tick_probes.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <variant>

#include "core/checked_position.h"
#include "core/error.h"
#include "session/blocks/growth/crops.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_loot_rolls.h"
#include "session/game/world/fluid_tick_phase.h"
#include "session/residency/probe_records.h"
#include "session/residency/tick_queues.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

constexpr FluidState kWaterSource{FluidState::Fluid::Water, true, false, 8};
// Within these bounds chunk * 16 + offset fits 32 bits: -(2^27) * 16 is the smallest int32 and
// (2^27 - 1) * 16 + 15 the largest. A wider bound would let that sum overflow.
constexpr std::int32_t kMinChunkCoordinate = -(1 << 27);
constexpr std::int32_t kMaxChunkCoordinate = (1 << 27) - 1;

// Gives no value instead of wrapping, so the caller can skip the cell.
std::optional<std::int32_t> narrow(std::int64_t v) {
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

// A block drops loot when something else removes it exactly when the game has a loot table for it.
bool neighbour_drop_loot(const TickProbeReads& reads, BlockStateId state) {
  const BlockState* block = reads.world.world->state(state);
  const BlockLootTables* tables = reads.installed.block_loot_tables ? &**reads.installed.block_loot_tables : nullptr;
  if (block == nullptr || tables == nullptr || !tables->blocks) return false;
  const Result<ResourceId> id = ResourceId::parse(block->name);
  // The table id keeps the namespace and puts blocks/ before the path: ns:snow looks up
  // ns:blocks/snow. A name that doesn't parse counts as having no loot.
  return id && tables->blocks->contains(ResourceId{id->ns, "blocks/" + id->path});
}

bool chunk_in_range(std::int32_t chunk_x, std::int32_t chunk_z) {
  return chunk_x >= kMinChunkCoordinate && chunk_x <= kMaxChunkCoordinate && chunk_z >= kMinChunkCoordinate &&
         chunk_z <= kMaxChunkCoordinate;
}

}  // namespace

// The answer has no level when light changes are pending, the position doesn't convert, the chunk
// is absent or unlit, or its sky light can't be read. Otherwise a level is set, and
// section_has_growing_crop compares that level itself.
LightAnswer light_level_at_least(const TickProbeReads& reads, const IVec3& relative, std::uint8_t threshold) {
  // A change waits in the pipeline's pending block light only when it alters the light.
  if (reads.changes.sky_light_pending() || !reads.changes.pending_block_light.empty()) return {};
  const LoadedWorld& w = *reads.world.world;
  const std::optional<IVec3> at = world_from_local(reads.world, relative);
  if (!at) return {};
  const auto chunk = w.chunks.find(chunk_of(*at));
  if (chunk == w.chunks.end() || !chunk->second->light_on) return {};
  const std::optional<std::uint8_t> sky = w.light_at(at->x, at->y, at->z, 1);
  if (!sky) return {};
  if (*sky >= threshold || w.dimension == kEndDimension) return {true, sky};
  if (reads.ticks.light_switch != 0 && reads.ticks.light_value_switch == 0) return {true, sky};
  if (reads.ticks.light_switch != 0 && reads.ticks.light_value_switch != 0) {
    // With both switches on the brighter light counts: sky 4 and block 12 give level 12, sky 4 and
    // block 6 give level 6.
    const std::optional<std::uint8_t> block = w.light_at(at->x, at->y, at->z, 0);
    if (!block) return {false, sky};
    return {true, std::max(*sky, *block)};
  }
  return {false, sky};
}

bool probe_leaf_decay(const StateTables& tables, FluidStateIds& fluid_ids, const BlockPlanReads& plan,
                      const BlockLootContext& loot, std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                      std::span<const std::uint64_t> cells) {
  if (chunk_x < kMinChunkCoordinate || chunk_x > kMaxChunkCoordinate || chunk_z < kMinChunkCoordinate ||
      chunk_z > kMaxChunkCoordinate)
    return false;
  for (const std::uint64_t cell : cells) {
    // Cell 0x2A5 is x 5, z 10, y 2; in section -4 of chunk (3, -1) that is block (53, -62, -6).
    // The height bits can exceed 15, so oversized values are skipped before the sum is narrowed.
    const std::uint64_t local_y = cell >> 8;
    if (local_y > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) continue;
    const auto y = narrow(std::int64_t{section_y} * 16 + static_cast<std::int64_t>(local_y));
    if (!y) continue;
    const IVec3 absolute{chunk_x * 16 + static_cast<std::int32_t>(cell & 15), *y,
                         chunk_z * 16 + static_cast<std::int32_t>((cell >> 4) & 15)};
    const std::optional<IVec3> relative = local_from_world(plan.reads.world, absolute);
    if (!relative) continue;

    const std::optional<BlockStateId> id = plan.reads.world.world->block_state_at(absolute.x, absolute.y, absolute.z);
    const BlockState* state = id ? plan.reads.world.world->state(*id) : nullptr;
    if (!state) continue;
    const std::optional<LeavesProperties> leaves = probe_records::leaves_properties(*state);
    // Leaves qualify at distance 7 exactly, and persistent ones don't decay at any distance.
    if (!leaves || leaves->distance != 7 || leaves->persistent) continue;

    const BlockStateId replacement =
        leaves->waterlogged ? fluid_ticks::fluid_block_state(tables, fluid_ids, kWaterSource) : plan.reads.blocks.air;
    // Planning comes before the loot roll, so leaves whose change can't be planned don't draw one.
    // Failure of either step moves on to the next cell.
    if (!plan_block_change_if_any(plan, *relative, replacement, true, false)) continue;
    // The roll's advance stays with the game.
    if (!loam::roll_block_loot(loot, *id, std::nullopt, false)) continue;
    return true;
  }
  return false;
}

bool section_has_growing_crop(const TickProbeReads& reads, std::int32_t chunk_x, std::int32_t chunk_z,
                              std::int8_t section_y, std::span<const std::uint64_t> cells) {
  if (cells.empty() || !chunk_in_range(chunk_x, chunk_z)) return false;
  for (const std::uint64_t cell : cells) {
    const std::int64_t y = std::int64_t{section_y} * 16 + static_cast<std::int64_t>(cell >> 8);
    // The upper limit is the one that needs a test: the lowest section, -128, starts at -2048, and
    // cell >> 8 can't be negative.
    if (y > std::numeric_limits<std::int32_t>::max()) continue;
    const IVec3 absolute{chunk_x * 16 + static_cast<std::int32_t>(cell & 15), static_cast<std::int32_t>(y),
                         chunk_z * 16 + static_cast<std::int32_t>((cell >> 4) & 15)};
    const BlockState* state = reads.world.world->block_state_ref_at(absolute.x, absolute.y, absolute.z);
    if (!state) continue;
    const std::optional<CropInfo> crop = loam::crop_kind_and_age(*state);
    if (!crop) continue;
    // Beetroots stop growing at age 3 and are accepted without a light test; the other crops stop
    // at age 7 and go on to the light test.
    if (crop->kind == CropKind::Beetroots) {
      if (crop->age < 3) return true;
      continue;
    }
    if (crop->age >= 7) continue;
    const std::optional<IVec3> local = local_from_world(reads.world, absolute);
    // Missing knowledge counts as growth: a position that can't be converted, or an answer without
    // a level, returns true instead of passing over the crop.
    if (!local) return true;
    const LightAnswer light = light_level_at_least(reads, *local, 9);
    if (!light.level || *light.level >= 9) return true;
  }
  return false;
}

bool section_has_melting_snow(const TickProbeReads& reads, std::int32_t chunk_x, std::int32_t chunk_z,
                              std::int8_t section_y, std::span<const std::uint64_t> cells) {
  if (cells.empty() || reads.ticks.random_tick_switch == 0) return false;
  // The chunk coordinates serve only as a lookup key here and aren't multiplied, so they need no
  // range check.
  const auto chunk = reads.world.world->chunks.find(ChunkPos{chunk_x, chunk_z});
  if (chunk == reads.world.world->chunks.end()) return false;
  const auto section = chunk->second->sections.find(section_y);
  if (section == chunk->second->sections.end()) return false;
  const Section& s = *section->second;
  if (!s.block_light || !s.states) return false;
  // Remembers the loot answer per block state, so many cells with the same snow state cost one
  // name parse and table lookup.
  std::map<BlockStateId, bool> drops;
  for (const std::uint64_t cell : cells) {
    // Must precede the array access below, since the cell number indexes the section's states
    // directly.
    if (cell >= kSectionBlocks) continue;
    const BlockStateId id = (*s.states)[cell];
    const BlockState* state = reads.world.world->state(id);
    if (!state || !collision::snow_layers(*state)) continue;
    const auto x = static_cast<std::int32_t>(cell & 15);
    const auto z = static_cast<std::int32_t>((cell >> 4) & 15);
    const auto y = static_cast<std::int32_t>(cell >> 8);
    // Block light 11 is still too dark; 12 is the lowest level that passes.
    if (Section::nibble(*s.block_light, x, y, z) <= 11) continue;
    auto [it, fresh] = drops.try_emplace(id, false);
    if (fresh) it->second = neighbour_drop_loot(reads, id);
    if (it->second) return true;
  }
  return false;
}

}  // namespace loam
