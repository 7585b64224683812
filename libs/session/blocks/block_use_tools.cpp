/*
 * Works out what a held tool and a targeted block mean for using one on the other. For the player,
 * each hand becomes a candidate slot with an optional table number for axe, shovel or hoe. For the
 * block, the state is reduced to a packed kind or a small code, and properties that do not fit
 * give no answer.
 */
#include "session/blocks/block_use_tools.h"

#include <string>
#include <string_view>

#include "session/blocks/hand_uses.h"
#include "session/items/item_readers.h"
#include "session/items/tools.h"
#include "world/block_traits.h"

namespace loam {
namespace {

// Accepts a single digit from 0 to the highest one given. With a highest of 7, the value 7 gives
// 7, while 8, 10 and an empty value give none.
std::optional<std::uint8_t> digit_property(const BlockState& state, std::string_view key, char highest) {
  const auto it = state.properties.find(std::string(key));
  if (it == state.properties.end() || it->second.size() != 1 || it->second[0] < '0' || it->second[0] > highest)
    return std::nullopt;
  return static_cast<std::uint8_t>(it->second[0] - '0');
}

std::optional<std::uint8_t> tool_table(const ItemStack& stack) {
  const std::string_view id = stack.id;
  std::optional<std::uint8_t> table;
  // The underscore is part of the match, so a name ending in _pickaxe is not taken for an axe.
  if (id.ends_with("_axe")) table = 0;
  if (id.ends_with("_shovel")) table = 1;
  if (id.ends_with("_hoe")) table = 2;
  if (!table || !passes_tool_check(stack)) return std::nullopt;
  return table;
}

}  // namespace

// Returns 1 for lit, 0 for unlit and 2 when the state is not a redstone ore with exactly one
// property, lit, set to true or false.
std::uint8_t redstone_ore_lit_state(const BlockState& state, const BlockTraits& traits) {
  if (!traits.is(BlockGroup::RedstoneOre)) return 2;
  if (state.properties.size() != 1) return 2;
  const auto it = state.properties.find("lit");
  if (it == state.properties.end()) return 2;
  if (it->second == "true") return 1;
  if (it->second == "false") return 0;
  return 2;
}

// The tool check of the use chain asks the class of wood blocks, which every axe, shovel and hoe rates.
bool passes_tool_check(const ItemStack& stack) {
  return tools::mining_speed(BlockMiningClass{19, 0, 0}, &stack).has_value();
}

std::array<ToolCandidate, 2> held_tool_candidates(const PlayerInventory& inventory, bool sneaking) {
  std::array<ToolCandidate, 2> candidates{ToolCandidate{ItemSlotKind::Main, inventory.selected_slot, std::nullopt},
                                          ToolCandidate{ItemSlotKind::Offhand, 0, std::nullopt}};
  // Unless the player sneaks, an offhand stack that is not plain leaves both candidates without a
  // table, so even a tool in the main hand is not offered.
  if (!sneaking && inventory.offhand && !hand_uses::is_plain_stack(*inventory.offhand)) return candidates;
  if (const ItemStack* main = hand_uses::hand_stack(inventory, ItemSlotKind::Main, inventory.selected_slot))
    candidates[0].table = tool_table(*main);
  if (inventory.offhand) candidates[1].table = tool_table(*inventory.offhand);
  return candidates;
}

Result<ToolContext> tool_context_of(const ItemStack& tool) {
  const std::vector<ItemEnchantment> read = LOAM_TRY(enchantments::read_item_enchantments(tool));
  ToolContext context;
  context.item = tool.id;
  // A negative count is raised to 0 before the cast; -1 would otherwise become 4294967295.
  context.count = static_cast<std::uint32_t>(std::max(tool.count, 0));
  for (const ItemEnchantment& e : read)
    context.enchantments.push_back(ToolEnchantment{e.id, static_cast<std::int32_t>(e.level)});
  return context;
}

std::optional<BlockKind> transformed_block_kind(const BlockState& state) {
  std::optional<BlockKind> kind = BlockKind::from_name(state.name);
  if (!kind) return std::nullopt;
  // Farmland is rebuilt with its moisture, so a state whose moisture is missing or outside 0 to 7
  // has no kind.
  if (kind->byte(0) == BlockKind::kFarmland) {
    const std::optional<std::uint8_t> moisture = digit_property(state, "moisture", '7');
    if (!moisture) return std::nullopt;
    return BlockKind::of(BlockKind::kFarmland, *moisture);
  }
  if (kind->kind_class() == BlockKind::kWoodClass) {
    const auto it = state.properties.find("axis");
    // A wood block without an axis keeps the kind its name gave, whereas an axis other than x, y
    // or z is refused below.
    if (it == state.properties.end()) return kind;
    std::uint8_t axis = 0;
    if (it->second == "x") {
      axis = 0;
    } else if (it->second == "y") {
      axis = 1;
    } else if (it->second == "z") {
      axis = 2;
    } else {
      return std::nullopt;
    }
    // The axis takes the top byte, cleared first so that old bits do not mix in: 0x00000005 with
    // axis z becomes 0x02000005.
    return BlockKind{(kind->value & 0x00FFFFFFu) | static_cast<std::uint32_t>(axis) << 24};
  }
  return kind;
}

}  // namespace loam
