/*
 * These tests drive crafting through PlayerInventory: filling the grid, recomputing the result,
 * then taking it by cursor, by quick craft or by hotbar swap. The open screen sets how grid cells
 * are laid out and whether crafting happens at all. Taking a result uses up one item per filled
 * cell and recomputes the result for what is left. The crafting calls return an optional list of
 * drops: no list means the action was refused, an empty list means it succeeded with nothing to
 * drop.
 */
#include "session/items/crafting.h"

#include <gtest/gtest.h>

#include "gamedata/recipes/recipes.h"
#include "session/items/tests/crafting_test_support.h"

namespace loam {
namespace {

using testing::crafting_fixture;
using testing::fake_armor_rule;
using testing::plain;
using testing::snbt;

using Cell = std::optional<ItemStack>;

// Returning a Cell lets the value be assigned to a slot and compared with one directly, empty
// slots included.
Cell planks(std::int32_t n) { return plain("voxelmoor:oak_planks", n); }
Cell sticks(std::int32_t n) { return plain("voxelmoor:stick", n); }

PlayerInventory own_screen() {
  PlayerInventory inv = PlayerInventory::make();
  inv.screen = InventoryOwnScreen{};
  return inv;
}

// Two planks stacked in the small grid's left column: a stick recipe.
PlayerInventory with_stick_grid(std::int32_t planks_per_slot) {
  PlayerInventory inv = own_screen();
  inv.crafting_grid[0] = planks(planks_per_slot);
  // The small grid is two cells wide, so index 2 is row 1, column 0.
  inv.crafting_grid[2] = planks(planks_per_slot);
  return inv;
}

TEST(CraftingResult, FollowsTheGrid) {
  PlayerInventory inv = with_stick_grid(1);
  inv.update_crafting_result(crafting_fixture());
  EXPECT_EQ(inv.crafting_result, sticks(8));
  // The revision goes up when the result changes, here from empty to 8 sticks, and stays put when
  // a recomputation gives the same result.
  EXPECT_EQ(inv.revision, 1u);
  inv.update_crafting_result(crafting_fixture());
  EXPECT_EQ(inv.revision, 1u);  // unchanged result

  // The same planks in the crafting table's 3 by 3 grid still match.
  inv.screen = CraftingTableScreen{};
  // With three cells per row, index 2 is the end of the top row. The lower plank has to move to
  // index 3 to stay under index 0.
  inv.crafting_grid[2].reset();
  inv.crafting_grid[3] = planks(1);
  inv.update_crafting_result(crafting_fixture());
  EXPECT_EQ(inv.crafting_result, sticks(8));

  // Chest screens leave the result alone.
  inv.screen = ChestScreen{};
  // One plank is gone, so a recomputation would clear the result. That it still holds 8 sticks
  // proves the chest screen skipped the work.
  inv.crafting_grid[3].reset();
  inv.update_crafting_result(crafting_fixture());
  EXPECT_EQ(inv.crafting_result, sticks(8));
}

TEST(CraftingResult, NoResultForDisagreeingStacksOrComponentResults) {
  PlayerInventory inv = own_screen();
  // The patch's maximum disagrees with the one the stack holds.
  inv.crafting_grid[0] = *ItemStack::make("voxelmoor:oak_planks", 1, 64, snbt(R"({"voxelmoor:max_stack_size": 16})"));
  inv.crafting_grid[2] = planks(1);
  // A result is put in place first, so the check shows that it is actively cleared and not merely
  // left unset.
  inv.crafting_result = sticks(8);
  inv.update_crafting_result(crafting_fixture());
  EXPECT_FALSE(inv.crafting_result);

  // A recipe whose result names components never crafts.
  PlayerInventory flint = own_screen();
  flint.crafting_grid[0] = plain("voxelmoor:flint", 1);
  flint.update_crafting_result(crafting_fixture());
  EXPECT_FALSE(flint.crafting_result);
  // The result was empty before and after, so the revision does not move.
  EXPECT_EQ(flint.revision, 0u);
}

TEST(TakeCraftingResult, CarriedStackMustHoldTheWholeResult) {
  PlayerInventory inv = with_stick_grid(2);
  // 60 + 8 sticks would be 68, above the maximum of 64. The take is refused whole: nothing is
  // merged in part and the grid keeps its planks.
  inv.carried = sticks(60);
  EXPECT_FALSE(inv.take_crafting_result(crafting_fixture(), false));
  EXPECT_EQ(inv.carried, sticks(60));
  EXPECT_EQ(inv.crafting_grid[0], planks(2));
  EXPECT_EQ(inv.crafting_result, sticks(8));  // the recomputation stays

  // 56 + 8 fills the stack to exactly 64, the largest carried count that still works.
  inv.carried = sticks(56);
  const auto drops = inv.take_crafting_result(crafting_fixture(), false);
  ASSERT_TRUE(drops);
  EXPECT_TRUE(drops->empty());
  EXPECT_EQ(inv.carried, sticks(64));
  EXPECT_EQ(inv.crafting_grid[0], planks(1));
  EXPECT_EQ(inv.crafting_grid[2], planks(1));

  // Planks in hand cannot merge with sticks, so the take is refused although the grid still
  // matches.
  inv.carried = planks(1);
  EXPECT_FALSE(inv.take_crafting_result(crafting_fixture(), false));
  inv.carried.reset();
  // The hand is empty and the grid still holds a matching pair, so the refusal comes from the
  // screen alone.
  inv.screen = ChestScreen{};
  EXPECT_FALSE(inv.take_crafting_result(crafting_fixture(), false));
}

TEST(ConsumeCraftingGrid, ContainersStayBehind) {
  // A water bucket of one leaves its bucket in the slot.
  PlayerInventory cake = own_screen();
  cake.crafting_grid[0] = plain("voxelmoor:water_bucket", 1);
  cake.crafting_grid[1] = plain("voxelmoor:sugar", 1);
  ASSERT_TRUE(cake.take_crafting_result(crafting_fixture(), false));
  EXPECT_EQ(cake.carried, plain("voxelmoor:cake", 1));
  EXPECT_EQ(cake.crafting_grid[0], ItemStack::make("voxelmoor:bucket", 1, 16, NbtCompound{}));
  EXPECT_FALSE(cake.crafting_grid[1]);

  // Three honey bottles become two, and the glass bottle goes into the inventory or the drop list.
  for (const bool full : {false, true}) {
    for (const bool creative : {false, true}) {
      PlayerInventory inv = own_screen();
      if (full) {
        for (auto& cell : inv.main) cell = planks(64);
      }
      // Two honey bottles remain in the slot after the craft, so the empty bottle cannot stay
      // there as the bucket did above.
      inv.crafting_grid[0] = plain("voxelmoor:honey_bottle", 3);
      inv.crafting_grid[1] = plain("voxelmoor:wheat", 1);
      const auto drops = inv.take_crafting_result(crafting_fixture(), creative);
      ASSERT_TRUE(drops);
      EXPECT_EQ(inv.crafting_grid[0], plain("voxelmoor:honey_bottle", 2));
      const ItemStack bottle = *ItemStack::make("voxelmoor:glass_bottle", 1, 64, NbtCompound{});
      EXPECT_EQ(inv.main[0], full ? planks(64) : Cell(bottle));
      // With a full inventory the bottle is dropped in survival. In creative it turns up neither
      // in main[0] nor among the drops.
      EXPECT_EQ(*drops, full && !creative ? std::vector<ItemStack>{bottle} : std::vector<ItemStack>{});
    }
  }
}

TEST(QuickCraft, CraftsWhileTheResultFits) {
  // Room for one more item only: one craft, one item placed, three dropped.
  PlayerInventory inv = own_screen();
  for (auto& cell : inv.main) cell = planks(64);
  // One slab fits here and a craft makes four, so 1 is placed and 3 are dropped. Partial room is
  // enough to start a craft, unlike taking with the cursor.
  inv.main[30] = plain("voxelmoor:cobblestone_slab", 63);
  inv.crafting_grid[0] = plain("voxelmoor:cobblestone", 5);
  const auto drops = inv.quick_craft(crafting_fixture(), false);
  ASSERT_TRUE(drops);
  EXPECT_EQ(*drops, std::vector<ItemStack>{plain("voxelmoor:cobblestone_slab", 3)});
  EXPECT_EQ(inv.main[30], plain("voxelmoor:cobblestone_slab", 64));
  EXPECT_EQ(inv.crafting_grid[0], plain("voxelmoor:cobblestone", 4));

  // Nothing fits any more: nothing is crafted.
  EXPECT_FALSE(inv.quick_craft(crafting_fixture(), false));
  EXPECT_EQ(inv.crafting_grid[0], plain("voxelmoor:cobblestone", 4));
}

TEST(QuickCraft, StopsAfterNinetyNineCrafts) {
  PlayerInventory inv = own_screen();
  // 150 stone would allow 150 crafts; the cap of 99 leaves 51. The 99 buttons fill main[8] with
  // 64, and the other 35 go to main[7].
  inv.crafting_grid[0] = plain("voxelmoor:stone", 150);
  const auto drops = inv.quick_craft(crafting_fixture(), false);
  ASSERT_TRUE(drops);
  EXPECT_TRUE(drops->empty());
  EXPECT_EQ(inv.crafting_grid[0], plain("voxelmoor:stone", 51));
  EXPECT_EQ(inv.main[8], plain("voxelmoor:stone_button", 64));
  EXPECT_EQ(inv.main[7], plain("voxelmoor:stone_button", 35));
}

TEST(HotbarSwap, ResultCraftsOnceIntoAnEmptyHotbarSlot) {
  const ArmorChangeRule rule = fake_armor_rule();
  PlayerInventory inv = with_stick_grid(2);
  // Slot 4 is occupied on purpose, while slot 5 stays free for the successful swap.
  inv.main[4] = plain("voxelmoor:dirt", 1);
  EXPECT_FALSE(
      inv.hotbar_swap(ItemSlotKind::CraftingResult, 0, ItemSlotKind::Main, 4, false, &crafting_fixture(), rule));
  EXPECT_FALSE(inv.crafting_result);  // an occupied target is refused before any recomputation
  // Without a recipe set the result cannot be crafted, so a null pointer refuses the swap even for
  // an empty slot.
  EXPECT_FALSE(inv.hotbar_swap(ItemSlotKind::CraftingResult, 0, ItemSlotKind::Main, 5, false, nullptr, rule));

  const auto drops =
      inv.hotbar_swap(ItemSlotKind::CraftingResult, 0, ItemSlotKind::Main, 5, false, &crafting_fixture(), rule);
  ASSERT_TRUE(drops);
  EXPECT_EQ(inv.main[5], sticks(8));
  EXPECT_EQ(inv.crafting_grid[0], planks(1));
  // One plank is left in each cell, which still matches, so a fresh result of 8 sticks stands
  // ready.
  EXPECT_EQ(inv.crafting_result, sticks(8));

  // A grid swap recomputes the result.
  ASSERT_TRUE(inv.hotbar_swap(ItemSlotKind::CraftingGrid, 0, ItemSlotKind::Main, 6, false, &crafting_fixture(), rule));
  EXPECT_EQ(inv.main[6], planks(1));
  EXPECT_FALSE(inv.crafting_result);
}

}  // namespace
}  // namespace loam
