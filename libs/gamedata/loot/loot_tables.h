#pragma once

#include <cstddef>

#include "core/error.h"
#include "gamedata/loot/block_loot.h"
#include "gamedata/loot/chest_loot.h"
#include "resources/game_resources.h"

namespace loam::loot_tables {

// Loot tables above this size are left out, as are documents that are no chest table.
inline constexpr std::size_t kMaxLootTableBytes = 16 * 1024 * 1024;

// Every chest loot table of the world's data, each enchant_randomly modifier bound to its candidates, so
// that rolling loot in play reads no file. A table that cannot be read as a chest table, or whose
// candidates cannot be built, is left out without a message; only listing the folder or reading a
// listed file fails the load.
Result<ChestLootTables> load_for_session(const GameResources& resources);
// The same tables and failures, for an opening that has loaded `block_loot` from the same resources
// first: a document that loaded as a block or interaction table has a type no chest table has, so it
// is neither read nor parsed a second time.
Result<ChestLootTables> load_for_session(const GameResources& resources, const BlockLootTables& block_loot);

}  // namespace loam::loot_tables
