/*
 * Answers whether a chunk must be held, either by a pin or an open chest screen, or by the
 * entities in it. Both are plain queries that return at the first match and change nothing.
 */
#include "session/entities/chunk_holds.h"

#include <cmath>
#include <limits>
#include <variant>

#include "persistence/entity_chunk.h"

namespace loam {
namespace {

// floor(v) saturated to 32 bits, NaN as 0: the chunk column a live entity counts in.
std::int32_t floor_to_i32(double v) {
  if (std::isnan(v)) return 0;
  const double f = std::floor(v);
  // The limits are tested before the cast, which is undefined for a double outside the 32-bit
  // range.
  if (f <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (f >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(f);
}

// Flooring before the shift keeps negatives right: x = -0.5 becomes -1 and chunk -1, where
// truncation would give chunk 0.
ChunkPos entity_chunk_of(double x, double z) { return {floor_to_i32(x) >> 4, floor_to_i32(z) >> 4}; }

}  // namespace

bool chunk_pinned(const ResidencyState& residency, const InventoryScreen& screen, ChunkPos chunk) {
  if (residency::pinned(residency, chunk)) return true;
  if (const auto* chest = std::get_if<ChestScreen>(&screen)) return chunk_of(chest->position) == chunk;
  if (const auto* pair = std::get_if<DoubleChestScreen>(&screen))
    return chunk_of(pair->position) == chunk || chunk_of(pair->second_position) == chunk;
  return false;
}

bool chunk_has_tracked_entities(const ResidencyState& residency, const ItemStore& items, const OrbStore& orbs,
                                const FallingBlockStore& falling, ChunkPos chunk) {
  const EntitySlot* slot = residency::entity_slot(residency, chunk);
  // Comes first, so live items, orbs and falling blocks do not count here either.
  if (!slot || slot->is_wanted()) return false;
  // The document counts only while the chunk is in item_chunks; otherwise the live stores below
  // decide.
  if (slot->is_present() && residency.imports.item_chunks.contains(chunk) &&
      !entity_chunk::entities_list(**slot->document).empty())
    return true;
  if (items::any_item_in_chunk(items, chunk.x, chunk.z)) return true;
  for (const ExperienceOrb& orb : orbs.orbs) {
    if (entity_chunk_of(orb.position[0], orb.position[2]) == chunk) return true;
  }
  for (const FallingBlock& block : falling.blocks) {
    if (entity_chunk_of(block.position[0], block.position[2]) == chunk) return true;
  }
  return false;
}

}  // namespace loam
