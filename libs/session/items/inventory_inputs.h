#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/shared.h"
#include "gamedata/recipes/recipes.h"
#include "session/items/active_registries.h"
#include "session/items/inventory.h"

namespace loam {

// The inventory inputs of the saved-world tick. Each returns the stacks to throw out of the window.
struct InventoryContext {
  const std::optional<Shared<RecipeSet>>& recipes;
  bool creative = false;
  const ArmorChangeRule& armor_rule;
};

std::vector<ItemStack> inventory_click(PlayerInventory& inventory, const InventoryContext& context, ItemSlotKind kind,
                                       std::uint8_t index, std::uint8_t button);
std::vector<ItemStack> inventory_drop_from_slot(PlayerInventory& inventory, const InventoryContext& context,
                                                ItemSlotKind kind, std::uint8_t index, bool whole_stack);
std::vector<ItemStack> inventory_quick_move(PlayerInventory& inventory, const InventoryContext& context,
                                            ItemSlotKind kind, std::uint8_t index);
std::vector<ItemStack> inventory_drag(PlayerInventory& inventory, const InventoryContext& context, DragPhase phase,
                                      std::uint8_t slot_kind, std::uint8_t index, std::uint8_t button,
                                      std::uint8_t flag);
std::vector<ItemStack> inventory_action(PlayerInventory& inventory, const InventoryContext& context,
                                        std::uint8_t slot_kind, std::uint8_t index, std::uint8_t button, bool shift);

// Drops the carried stack, whole or one item, as the stacks to throw out of the window.
std::vector<ItemStack> drop_carried_stacks(PlayerInventory& inventory, bool whole_stack);
// Swaps a slot with a hotbar or offhand slot; the stacks to throw out of the window.
std::vector<ItemStack> hotbar_swap(PlayerInventory& inventory, std::uint8_t slot_kind, std::uint8_t index,
                                   std::uint8_t target_kind, std::uint8_t target_index, bool creative,
                                   const std::optional<Shared<RecipeSet>>& recipes);

// Selects the first hotbar slot whose stack is of the item `name`; true when one matched.
bool select_hotbar_slot_with_block(PlayerInventory& inventory, std::string_view name);

}  // namespace loam
