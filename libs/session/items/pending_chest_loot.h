#pragma once

#include <optional>

#include "core/error.h"
#include "core/random.h"
#include "gamedata/loot/chest_loot.h"
#include "resources/resource_id.h"
#include "session/items/saved_chest.h"

namespace loam {

class ItemRegistry;

// Player luck as the chest opener passes it: present only when it was computed.
using PlayerLuck = std::optional<float>;

namespace pending_chest_loot {

// Generates a chest's loot from its own non-zero seed and records that seed as the loot's source.
Result<void> take(SavedChest& chest, const ResourceId& table_id, const ChestLootTable& table, PlayerLuck luck,
                  const ItemRegistry& registry);

}  // namespace pending_chest_loot

// Replaces the chest's items with the loot of `table`, all 27 slots or nothing: on failure the chest,
// its pending loot and `random` stay as they were, so opening it again repeats the attempt.
Result<void> apply_pending_chest_loot(SavedChest& chest, const ResourceId& table_id, const ChestLootTable& table,
                                      Lcg48Random& random, PlayerLuck luck, const ItemRegistry& registry);
Result<void> apply_pending_chest_loot(SavedChest& chest, const ResourceId& table_id, const ChestLootTable& table,
                                      XoroshiroRandom& random, PlayerLuck luck, const ItemRegistry& registry);

}  // namespace loam
