#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "gamedata/loot.h"
#include "resources/resource_id.h"
#include "session/blocks/block_use_tools.h"
#include "session/items/inventory.h"
#include "session/items/item_stack.h"

namespace loam {

struct LoadedGame;

// The main hand, then the offhand. A player who does not sneak and holds a stack in the offhand that
// is not plain gets no table for either hand, so that an odd offhand never picks a transformation.
std::array<ToolCandidate, 2> held_tool_candidates(const PlayerInventory& inventory, bool sneaking);

// True when the ore's "lit" changed.
bool set_redstone_ore_lit(LoadedGame& game, const IVec3& position, bool lit);
// The hand that bound a compass (0 main, 4 offhand), or `kNoHandAnswer`.
std::uint8_t use_compass_on_lodestone(LoadedGame& game, const IVec3& position);
bool apply_use_transformation(LoadedGame& game, const IVec3& position, const IVec3& face);
// Rolls an interaction loot table with the world random or the table's named sequence.
Result<std::vector<ItemStack>> interaction_loot_roll(LoadedGame& game, const ResourceId& table, const ToolContext& tool,
                                                     const LootBlockState& block);

}  // namespace loam
