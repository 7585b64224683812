/*
 * Tests the functions that turn player input into inventory changes: picking a hotbar slot by
 * block, quick moves, drops, clicks and drags. The wrappers receive the inventory together with a
 * context of recipes, a flag and the armour rule. Apart from their direct effect they also have to
 * keep the crafting result, the pending placement and the revision in step, so the tests plant
 * stale values and look for them afterwards.
 */
#include "session/items/inventory_inputs.h"

#include <gtest/gtest.h>

#include "session/items/tests/inventory_test_support.h"

namespace loam {
namespace {

using testing::plain;

TEST(SelectHotbarSlotWithBlock, TheFirstMatchingSlotIsSelected) {
  PlayerInventory inventory = PlayerInventory::make();
  inventory.main[2] = plain("voxelmoor:stone", 3);
  inventory.main[5] = plain("voxelmoor:stone", 3);
  inventory.main[12] = plain("voxelmoor:dirt", 3);  // outside the hotbar
  const std::uint64_t revision = inventory.revision;
  // Slots 2 and 5 both match and the lower one wins. The second call finds slot 2 already
  // selected, so it still succeeds but leaves the revision alone.
  EXPECT_TRUE(select_hotbar_slot_with_block(inventory, "voxelmoor:stone"));
  EXPECT_EQ(inventory.selected_slot, 2);
  EXPECT_EQ(inventory.revision, revision + 1);
  EXPECT_TRUE(select_hotbar_slot_with_block(inventory, "voxelmoor:stone"));
  EXPECT_EQ(inventory.revision, revision + 1);
  // Dirt lies in slot 12, outside the searched range, so the call fails and the selection stays at
  // 2.
  EXPECT_FALSE(select_hotbar_slot_with_block(inventory, "voxelmoor:dirt"));
  EXPECT_EQ(inventory.selected_slot, 2);
}

// A crafting slot's action discards the recipe book's pending placement (a change of the inventory)
// and every action that moved something recomputes the result: a stale result the empty grid cannot
// make is cleared.
TEST(InventoryWrappers, CraftingSlotsDiscardTheOverlayAndRecompute) {
  // A recipe set that exists but holds no recipes: the result can be recomputed, and no grid
  // content matches.
  const std::optional<Shared<RecipeSet>> recipes = Shared<RecipeSet>::make();
  const ArmorChangeRule armor = testing::fake_armor_rule();
  const InventoryContext context{recipes, false, armor};
  PlayerInventory inventory = PlayerInventory::make();
  inventory.screen = InventoryOwnScreen{};

  inventory.placement = RecipeId{"voxelmoor", "torch"};
  const std::uint64_t revision = inventory.revision;
  // The result slot is empty and nothing moves, yet the placement is discarded, and that alone
  // raises the revision by one.
  EXPECT_TRUE(inventory_quick_move(inventory, context, ItemSlotKind::CraftingResult, 0).empty());
  EXPECT_FALSE(inventory.placement);
  EXPECT_EQ(inventory.revision, revision + 1);

  inventory.main[3] = plain("voxelmoor:stone", 8);
  // A result that the empty grid cannot make is planted by hand. The quick move out of main slot 3
  // has to clear it even though no crafting slot was touched.
  inventory.crafting_result = plain("voxelmoor:stick", 4);
  inventory_quick_move(inventory, context, ItemSlotKind::Main, 3);
  EXPECT_FALSE(inventory.main[3]);
  EXPECT_FALSE(inventory.crafting_result);

  inventory.placement = RecipeId{"voxelmoor", "torch"};
  inventory.crafting_grid[1] = plain("voxelmoor:oak_log", 2);
  inventory.crafting_result = plain("voxelmoor:stick", 4);
  const std::vector<ItemStack> dropped =
      inventory_drop_from_slot(inventory, context, ItemSlotKind::CraftingGrid, 1, true);
  EXPECT_EQ(dropped, std::vector<ItemStack>{plain("voxelmoor:oak_log", 2)});
  EXPECT_FALSE(inventory.placement);
  EXPECT_FALSE(inventory.crafting_grid[1]);
  EXPECT_FALSE(inventory.crafting_result);

  // Outside the window the carried stack is dropped whole; no slot drops nothing.
  inventory.carried = plain("voxelmoor:stone", 8);
  EXPECT_EQ(inventory_action(inventory, context, static_cast<std::uint8_t>(ItemSlotKind::OutsideWindow), 0, 0, false),
            std::vector<ItemStack>{plain("voxelmoor:stone", 8)});
  EXPECT_FALSE(inventory.carried);
  // The previous action took the carried stack, so it is set again to show that the no-slot kind
  // leaves it alone.
  inventory.carried = plain("voxelmoor:stone", 8);
  EXPECT_TRUE(
      inventory_action(inventory, context, static_cast<std::uint8_t>(ItemSlotKind::NoSlot), 0, 0, false).empty());
  EXPECT_TRUE(inventory.carried);
}

TEST(InventoryWrappers, DragStartRemembersTheButtonAndMode) {
  // No recipes are given here; starting and cancelling a drag must work without them.
  const std::optional<Shared<RecipeSet>> recipes;
  const ArmorChangeRule armor = testing::fake_armor_rule();
  const InventoryContext context{recipes, false, armor};
  PlayerInventory inventory = PlayerInventory::make();
  inventory.screen = InventoryOwnScreen{};
  inventory.carried = plain("voxelmoor:stone", 8);
  inventory_drag(inventory, context, DragPhase::Start, 0, 0, 1, 0);
  ASSERT_TRUE(inventory.drag.has_value());
  EXPECT_EQ(inventory.drag->button, 1);
  EXPECT_EQ(inventory.drag->state, DragState::Carried);
  // A second start replaces the record of the first, so its state now says that no slot was hit.
  inventory_drag(inventory, context, DragPhase::Start, static_cast<std::uint8_t>(ItemSlotKind::NoSlot), 0, 0, 0);
  EXPECT_EQ(inventory.drag->state, DragState::NoSlot);
  // A slot is added by hand so that cancelling has something to clear. The record itself stays,
  // and just its slot list is emptied.
  inventory.drag->slots.push_back({0, 1});
  inventory_drag(inventory, context, DragPhase::Cancel, 0, 0, 0, 0);
  EXPECT_TRUE(inventory.drag->slots.empty());
}

}  // namespace
}  // namespace loam
