#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/error.h"
#include "gamedata/loot/loot.h"
#include "session/blocks/records/block_uses.h"
#include "session/items/inventory.h"
#include "world/block_state.h"
#include "world/block_traits.h"
#include "world/block_world.h"

namespace loam {

// The block and hand rules the tool, ore and compass uses of the game follow.

// 1 lit, 0 unlit, 2 no well-formed redstone ore state; the traits are those of the state's id.
std::uint8_t redstone_ore_lit_state(const BlockState& state, const BlockTraits& traits);

// A hand that may use a tool on a block: its slot and the tool whose transformation table the stack it
// holds follows, none when it holds no such tool.
struct ToolCandidate {
  ItemSlotKind kind = ItemSlotKind::Main;
  std::uint8_t index = 0;
  std::optional<ToolKind> table;
  friend bool operator==(const ToolCandidate&, const ToolCandidate&) = default;
};

// Whether the stack passes the tool check of the use chain.
bool passes_tool_check(const ItemStack& stack);
// The main hand, then the offhand. A player who does not sneak and holds a stack in the offhand that
// is not plain gets no table for either hand, so that an odd offhand never picks a transformation.
std::array<ToolCandidate, 2> held_tool_candidates(const PlayerInventory& inventory, bool sneaking);

// The hand that places a block: the offhand when the main hand holds a tool-like stack (or no
// hotbar slot is selected), else the selected main-hand slot.
HandChoice held_item_is_tool_like(const PlayerInventory& inventory);
ToolChoice tool_hands_for_block_use(const PlayerInventory& inventory, bool sneaking);

// The loot rules' view of a tool: its id, count and enchantments in the stack's order; an error when
// its enchantments do not read.
Result<ToolContext> tool_context_of(const ItemStack& tool);

}  // namespace loam
