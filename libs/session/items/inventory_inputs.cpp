/*
 * Turns raw slot input such as clicks, shift-clicks, drags, drops and hotbar swaps into calls on
 * the inventory, and returns the stacks those calls hand back as a plain list. inventory_action
 * sorts raw slot numbers into clicks, quick moves and drops outside the window, and inventory_drag
 * feeds it when a drag turns out to be a click. Around the crafting slots the order matters: the
 * recipe placement is discarded first, then the inventory changes, then the crafting result is
 * computed again if recipes are present.
 */
#include "session/items/inventory_inputs.h"

#include <optional>
#include <utility>
#include <variant>

namespace loam {
namespace {

const ArmorChangeRule& armor_change_rule() {
  // Built on the first call and kept, so later calls reuse the same rule.
  static const ArmorChangeRule rule = enchantment_armor_change_rule();
  return rule;
}

std::vector<ItemStack> as_list(std::optional<ItemStack> stack) {
  std::vector<ItemStack> out;
  if (stack) out.push_back(std::move(*stack));
  return out;
}

// The overlay is the recipe book's placement record; the caller counts the change.
bool discard_crafting_overlay(PlayerInventory& inventory) {
  // Clears the placement and tells whether there was one, which lets callers raise the revision
  // for a real change alone.
  return std::exchange(inventory.placement, std::nullopt).has_value();
}

std::vector<ItemStack> take_crafting_result(PlayerInventory& inventory, const RecipeSet& recipes, bool creative) {
  // A refused take becomes an empty list, so callers cannot tell it from a take with nothing to
  // drop.
  return inventory.take_crafting_result(recipes, creative).value_or(std::vector<ItemStack>{});
}

std::vector<ItemStack> drop_from_slot(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index,
                                      bool whole_stack, bool creative) {
  return as_list(inventory.drop_from_slot(kind, index, whole_stack, creative, armor_change_rule()));
}

bool quick_move(PlayerInventory& inventory, ItemSlotKind kind, std::uint8_t index, bool creative) {
  return inventory.quick_move(kind, index, creative, armor_change_rule());
}

std::vector<ItemStack> quick_craft(PlayerInventory& inventory, const RecipeSet& recipes, bool creative) {
  return inventory.quick_craft(recipes, creative).value_or(std::vector<ItemStack>{});
}

bool is_crafting_slot(ItemSlotKind kind) {
  return kind == ItemSlotKind::CraftingGrid || kind == ItemSlotKind::CraftingResult;
}

void discard_overlay_for(PlayerInventory& inventory, ItemSlotKind kind) {
  if (is_crafting_slot(kind) && discard_crafting_overlay(inventory)) ++inventory.revision;
}

void recompute_if_recipes(PlayerInventory& inventory, const InventoryContext& context) {
  // Two tests are needed: the optional may be absent, and the handle inside it may be empty.
  if (context.recipes && *context.recipes) inventory.update_crafting_result(**context.recipes);
}

}  // namespace

std::vector<ItemStack> inventory_click(PlayerInventory& inventory, const InventoryContext& context, ItemSlotKind kind,
                                       std::uint8_t index, std::uint8_t button) {
  // Done before the click, so the placement is gone even if the click itself changes nothing.
  discard_overlay_for(inventory, kind);
  if (kind == ItemSlotKind::CraftingResult) {
    if (!context.recipes || !*context.recipes) return {};
    return take_crafting_result(inventory, **context.recipes, context.creative);
  }
  const bool changed = inventory.click_slot(kind, index, button, context.creative, context.armor_rule);
  // The result depends on the grid, so it is refreshed when a click altered a grid cell; other
  // kinds skip the work.
  if (kind == ItemSlotKind::CraftingGrid && changed) recompute_if_recipes(inventory, context);
  return {};
}

std::vector<ItemStack> inventory_drop_from_slot(PlayerInventory& inventory, const InventoryContext& context,
                                                ItemSlotKind kind, std::uint8_t index, bool whole_stack) {
  discard_overlay_for(inventory, kind);
  std::vector<ItemStack> thrown = drop_from_slot(inventory, kind, index, whole_stack, context.creative);
  // The result is computed again for a grid slot whether or not something was thrown.
  if (kind == ItemSlotKind::CraftingGrid) recompute_if_recipes(inventory, context);
  return thrown;
}

std::vector<ItemStack> inventory_quick_move(PlayerInventory& inventory, const InventoryContext& context,
                                            ItemSlotKind kind, std::uint8_t index) {
  discard_overlay_for(inventory, kind);
  if (kind == ItemSlotKind::CraftingResult) {
    if (!context.recipes || !*context.recipes) return {};
    return quick_craft(inventory, **context.recipes, context.creative);
  }
  // Unlike a click, a successful move refreshes the result whatever slot kind it started from.
  if (quick_move(inventory, kind, index, context.creative)) recompute_if_recipes(inventory, context);
  return {};
}

std::vector<ItemStack> inventory_action(PlayerInventory& inventory, const InventoryContext& context,
                                        std::uint8_t slot_kind, std::uint8_t index, std::uint8_t button, bool shift) {
  // The raw number is compared with the last real slot kind before the cast, so larger values
  // reach the outside-window test or fall through to an empty result.
  if (slot_kind <= static_cast<std::uint8_t>(ItemSlotKind::Container)) {
    const auto kind = static_cast<ItemSlotKind>(slot_kind);
    if (shift) return inventory_quick_move(inventory, context, kind, index);
    return inventory_click(inventory, context, kind, index, button);
  }
  if (slot_kind == static_cast<std::uint8_t>(ItemSlotKind::OutsideWindow) && has_screen(inventory.screen)) {
    // Button 0 drops the whole carried stack; other buttons ask for less than the whole. The
    // revision is raised here because drop_carried leaves that to its caller.
    std::vector<ItemStack> dropped = drop_carried_stacks(inventory, button == 0);
    if (!dropped.empty()) ++inventory.revision;
    return dropped;
  }
  return {};
}

// Runs one step of a drag. Start creates the record, AddSlot extends it, and Release lets
// drag_release decide whether it was a click or a spread over several slots.
std::vector<ItemStack> inventory_drag(PlayerInventory& inventory, const InventoryContext& context, DragPhase phase,
                                      std::uint8_t slot_kind, std::uint8_t index, std::uint8_t button,
                                      std::uint8_t flag) {
  switch (phase) {
    case DragPhase::AddSlot: inventory.drag_update(static_cast<ItemSlotKind>(slot_kind), index); return {};
    case DragPhase::Release: {
      const DragOutcome outcome = inventory.drag_release(button);
      if (std::holds_alternative<DragClickReleaseSlot>(outcome)) {
        // The drag counts as a click on the slot under the release, so it goes through
        // inventory_action with the address and flag of this call.
        if (inventory.carried) return inventory_action(inventory, context, slot_kind, index, button, flag != 0);
      } else if (const auto* click = std::get_if<DragClickSlot>(&outcome)) {
        // Here the click goes to the slot named in the outcome, not the one in this call. It is
        // skipped if the cursor is empty or the kind lies beyond the container slots.
        if (inventory.carried && click->kind <= ItemSlotKind::Container) {
          return inventory_click(inventory, context, click->kind, click->index, button);
        }
      } else if (const auto* spread = std::get_if<DragDistributed>(&outcome)) {
        // A spread that touched the crafting grid needs the same follow-up as a grid click:
        // placement discarded, then result refreshed.
        if (spread->grid) {
          if (discard_crafting_overlay(inventory)) ++inventory.revision;
          recompute_if_recipes(inventory, context);
        }
      }
      return {};
    }
    case DragPhase::Cancel:
      // The record stays with its button and state; just the collected slots are forgotten.
      if (inventory.drag) inventory.drag->slots.clear();
      return {};
    default: {
      if (!has_screen(inventory.screen)) return {};
      const bool no_slot = slot_kind == static_cast<std::uint8_t>(ItemSlotKind::NoSlot);
      DragRecord record;
      record.button = button;
      // The state is fixed before the click below can pick something up, so a drag begun with an
      // empty cursor stays marked EmptyCursor even once a stack is carried.
      record.state = no_slot ? DragState::NoSlot : (!inventory.carried ? DragState::EmptyCursor : DragState::Carried);
      inventory.drag = std::move(record);
      // With an empty cursor the press acts at once as a click, or as a quick move when the flag
      // is set; with a carried stack the action waits for the release.
      if (!inventory.carried && !no_slot)
        return inventory_action(inventory, context, slot_kind, index, button, flag != 0);
      return {};
    }
  }
}

// Leaves the revision untouched, so a direct caller has to count the change itself, as
// inventory_action does.
std::vector<ItemStack> drop_carried_stacks(PlayerInventory& inventory, bool whole_stack) {
  return as_list(PlayerInventory::drop_carried(inventory.carried, whole_stack));
}

std::vector<ItemStack> hotbar_swap(PlayerInventory& inventory, std::uint8_t slot_kind, std::uint8_t index,
                                   std::uint8_t target_kind, std::uint8_t target_index, bool creative,
                                   const std::optional<Shared<RecipeSet>>& recipes) {
  // Missing recipes are passed on as null, and the swap is still attempted.
  const RecipeSet* data = recipes && *recipes ? &**recipes : nullptr;
  return inventory
      .hotbar_swap(static_cast<ItemSlotKind>(slot_kind), index, static_cast<ItemSlotKind>(target_kind), target_index,
                   creative, data, armor_change_rule())
      .value_or(std::vector<ItemStack>{});
}

// Selects the first hotbar slot whose id matches, ignoring count and components. If slots 2 and 5
// both match, slot 2 is chosen even when 5 is already selected.
bool select_hotbar_slot_with_block(PlayerInventory& inventory, std::string_view name) {
  for (std::uint8_t i = 0; i < kHotbarSlots; ++i) {
    const std::optional<ItemStack>& cell = inventory.main[i];
    if (!cell || cell->id != name) continue;
    // Finding the slot already selected still returns true but leaves the revision alone.
    if (inventory.selected_slot != i) {
      inventory.selected_slot = i;
      ++inventory.revision;
    }
    return true;
  }
  return false;
}

}  // namespace loam
