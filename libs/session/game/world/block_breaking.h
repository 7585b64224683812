#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "session/blocks/block_uses.h"
#include "session/items/item_ids.h"
#include "session/items/item_stack.h"
#include "session/items/slot_clicks.h"
#include "session/items/tools.h"

namespace loam {

struct LoadedGame;

struct WorldTables;

namespace block_breaking {

// How the held stack fares against a block of `mining_class`: a stack with a tool component by the
// tool rules, any other by the mining tags; none without a class or a tag entry for the block.
std::optional<ToolEvaluation> evaluate_held_tool(const WorldTables& installed, std::string_view block_name,
                                                 const std::optional<ItemStack>& held,
                                                 const std::optional<BlockMiningClass>& mining_class);

// The block under the crosshair and how the held stack fares against it; none without a target.
std::optional<MiningTarget> mining_target(const LoadedGame& game);
// Breaks the block at a world position as the player does, with its wear, loot and experience.
void player_break_block(LoadedGame& game, const IVec3& world_position);
void wear_item_in_slot(LoadedGame& game, ItemSlotKind kind, std::uint8_t index, std::uint32_t amount);

}  // namespace block_breaking
}  // namespace loam
