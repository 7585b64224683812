/*
 * Works out which hand acts when a block is used: which hands hold a working axe, shovel or hoe,
 * and which hand places a block. A tool must have a matching id ending and also pass
 * passes_tool_check. The main hand comes before the offhand in both tool lists, and an offhand
 * stack that can't be relied on cancels the tools of both hands unless the player sneaks. The file
 * also reads the lit state of redstone ore and turns a stack into the context that tool rules
 * need.
 */
#include "session/blocks/uses/block_use_tools.h"

#include <string>
#include <string_view>

#include "session/blocks/uses/hand_uses.h"
#include "session/items/item_readers.h"
#include "session/items/tools.h"
#include "world/block_traits.h"

namespace loam {
namespace {

// The underscore in each ending matters: "iron_axe" matches, but "iron_pickaxe" ends in "kaxe" and
// is left out.
std::optional<ToolKind> tool_table(const ItemStack& stack) {
  const std::string_view id = stack.id;
  std::optional<ToolKind> table;
  if (id.ends_with("_axe")) table = ToolKind::Axe;
  if (id.ends_with("_shovel")) table = ToolKind::Shovel;
  if (id.ends_with("_hoe")) table = ToolKind::Hoe;
  if (!table || !passes_tool_check(stack)) return std::nullopt;
  return table;
}

}  // namespace

std::uint8_t redstone_ore_lit_state(const BlockState& state, const BlockTraits& traits) {
  if (!traits.is(BlockGroup::RedstoneOre)) return 2;
  // Exactly one property is allowed, so an ore state with anything beside "lit" gives 2, just like
  // a block that isn't ore.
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
  // Both entries are returned even here, but with no table set, so callers must check the table
  // and not the size of the array.
  if (!sneaking && inventory.offhand && !hand_uses::is_plain_stack(*inventory.offhand)) return candidates;
  if (const ItemStack* main = hand_uses::hand_stack(inventory, ItemSlotKind::Main, inventory.selected_slot))
    candidates[0].table = tool_table(*main);
  if (inventory.offhand) candidates[1].table = tool_table(*inventory.offhand);
  return candidates;
}

Result<ToolContext> tool_context_of(const ItemStack& tool) {
  // A failed read of the enchantments leaves the function at once with that error, so no context
  // is built with some of them missing.
  const std::vector<ItemEnchantment> read = LOAM_TRY(enchantments::read_item_enchantments(tool));
  ToolContext context;
  context.item = tool.id;
  // The count is signed, and a negative one would turn into a huge number in the cast: -1 would
  // become 4294967295. It is raised to 0 first.
  context.count = static_cast<std::uint32_t>(std::max(tool.count, 0));
  for (const ItemEnchantment& e : read)
    context.enchantments.push_back(ToolEnchantment{e.id, static_cast<std::int32_t>(e.level)});
  return context;
}

namespace {

constexpr std::string_view kStick = "voxelmoor:stick";
constexpr std::string_view kCompass = "voxelmoor:compass";
constexpr std::string_view kRecoveryCompass = "voxelmoor:recovery_compass";

bool consistent(const ItemStack& stack) { return stack.max_confirmed_by_prototype(); }

// Items held for their own use rather than for placing: they hand block placing to the offhand.
bool is_handheld_item(std::string_view id) {
  return id == kStick || id == kCompass || id == kRecoveryCompass || id.ends_with("_pickaxe") || id.ends_with("_sword");
}

ToolKind tool_kind_of(std::string_view id) {
  if (id.ends_with("_axe")) return ToolKind::Axe;
  if (id.ends_with("_shovel")) return ToolKind::Shovel;
  if (id.ends_with("_hoe")) return ToolKind::Hoe;
  return ToolKind::None;
}

ToolKind qualifying_tool(const ItemStack& stack) {
  const ToolKind kind = tool_kind_of(stack.id);
  if (kind == ToolKind::None || !passes_tool_check(stack)) return ToolKind::None;
  return kind;
}

// The pointer refers to the cell inside the inventory, so it must not be kept past a change to
// that slot.
const ItemStack* selected_stack(const PlayerInventory& inventory) {
  if (inventory.selected_slot >= kHotbarSlots) return nullptr;
  const std::optional<ItemStack>& cell = inventory.main[inventory.selected_slot];
  return cell ? &*cell : nullptr;
}

}  // namespace
// An empty main hand has nothing to place, so the offhand places instead, as it does behind a tool.
HandChoice held_item_is_tool_like(const PlayerInventory& inventory) {
  const HandChoice offhand{ItemSlotKind::Offhand, 0};
  if (inventory.selected_slot >= kHotbarSlots) return offhand;
  const ItemStack* stack = selected_stack(inventory);
  if (!stack) return offhand;
  // A stack that disagrees with its prototype is not recognised as a tool, so the main hand keeps
  // the placing even if its id ends in "_axe".
  if (consistent(*stack)) {
    if (is_handheld_item(stack->id) || qualifying_tool(*stack) != ToolKind::None) return offhand;
  }
  return {ItemSlotKind::Main, inventory.selected_slot};
}

// Fills hands from the front, and only the first count entries are meaningful. With an axe in the
// main hand and a hoe in the offhand, count is 2 and the axe comes first.
ToolChoice tool_hands_for_block_use(const PlayerInventory& inventory, bool sneaking) {
  ToolChoice choice;
  const ItemStack* main = selected_stack(inventory);
  const ItemStack* off = inventory.offhand ? &*inventory.offhand : nullptr;
  const ToolKind off_tool = off ? qualifying_tool(*off) : ToolKind::None;
  const auto add_offhand = [&] {
    if (off_tool != ToolKind::None) choice.hands[choice.count++] = {ItemSlotKind::Offhand, 0, off_tool};
  };
  if (!main) {
    add_offhand();
    return choice;
  }
  const ToolKind main_tool = qualifying_tool(*main);
  if (main_tool != ToolKind::None) {
    choice.hands[choice.count++] = {ItemSlotKind::Main, inventory.selected_slot, main_tool};
    if (!off) return choice;
    // Returning a fresh choice also drops the main tool added just above, so count goes back from
    // 1 to 0.
    if (!sneaking && !consistent(*off)) return ToolChoice{};
    add_offhand();
    return choice;
  }
  // A stick in the main hand lets an offhand hoe act, giving count 1. Any other stack that isn't a
  // tool, such as stone, blocks the offhand tool and count stays 0.
  if (consistent(*main) && is_handheld_item(main->id)) add_offhand();
  return choice;
}

}  // namespace loam
