/*
 * Scans the terrain table first, then compares the crafting table id, then asks the ore and wood
 * lookups, stopping at the first match.
 */
#include "world/plain_blocks.h"

#include <algorithm>

#include "core/ore.h"
#include "core/wood.h"

namespace loam::plain_blocks {

bool is_plain_block_id(std::string_view id) {
  return std::ranges::find(kTerrainIds, id) != kTerrainIds.end() || id == kCraftingTableId ||
         ore::ore_kind_from_id(id) || wood::wood_block_from_name(id) || wood::wood_type_from_planks(id);
}

}  // namespace loam::plain_blocks
