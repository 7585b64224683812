#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "gamedata/loot/block_loot.h"
#include "gamedata/loot/loot.h"
#include "session/items/item_stack.h"
#include "session/items/saved_chest.h"

namespace loam {

struct WorldTables;

// The mining classes a banner and a chest are evaluated against.
inline constexpr std::uint8_t kBannerMiningClass = 23;
inline constexpr std::uint8_t kChestMiningClass = 22;

// Whether some record in chunk (chunk_x, chunk_z) differs from the save.
bool chunk_has_changed_chest(const std::map<IVec3, SavedChest>& records, std::int32_t chunk_x, std::int32_t chunk_z);

// The installed block loot tables, or null when the game has none.
const BlockLootTables* installed_loot_tables(const WorldTables& installed);

namespace block_loot {

// Rolled drops as stacks of their items' own prototypes.
Result<std::vector<ItemStack>> drops_to_stacks(std::span<const LootDrop> drops);

}  // namespace block_loot
}  // namespace loam
