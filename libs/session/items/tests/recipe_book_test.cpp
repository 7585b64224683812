/*
 * Exercises the recipe book in three roles: laying a known recipe into the crafting grid, adding
 * new ids to the book, and finding the ids that changed slots unlock. Placement first returns what
 * lies in the grid, then plans from the stacks at hand and fills grid and result. Books and whole
 * inventories are shared handles that are copied on write, so several tests keep an old handle to
 * show that it did not change.
 */
#include "session/items/recipe_book.h"

#include <gtest/gtest.h>

#include "session/items/tests/crafting_test_support.h"

namespace loam {
namespace {

using testing::crafting_fixture;
using testing::fixture_recipe;
using testing::plain;

using Cell = std::optional<ItemStack>;

Cell recipe_book_planks(std::int32_t n) { return plain("voxelmoor:oak_planks", n); }

// Gives an inventory with the own screen open, a book holding just these ids, and revision 0.
PlayerInventory knowing(std::initializer_list<std::string> paths) {
  PlayerInventory inv = PlayerInventory::make();
  inv.screen = InventoryOwnScreen{};
  RecipeBook book;
  for (const std::string& path : paths) book.recipes.insert(RecipeId{"voxelmoor", path});
  inv.recipe_book = Shared<RecipeBook>::make(std::move(book));
  return inv;
}

// Counts the planner's runs on the way to the real one.
struct CountingPlanner {
  std::uint32_t calls = 0;
  // The returned function captures this, so the counter must outlive it and must not be moved in
  // the meantime. Arguments are forwarded unchanged, so counting does not alter the plan.
  recipe_book::PlacementPlanner planner() {
    return [this](const Recipe& recipe, std::uint32_t w, std::uint32_t h, const ItemTagMap& tags,
                  std::span<const ItemTotal> totals, std::uint32_t times) {
      ++calls;
      return recipes::plan_placement(recipe, w, h, tags, totals, times);
    };
  }
};

TEST(PlaceRecipe, HintWithoutIngredientsThenPlacementOfEveryCraft) {
  PlayerInventory inv = knowing({"stick"});
  inv.crafting_grid[1] = plain("voxelmoor:dirt", 3);
  CountingPlanner counter;
  // Without planks the call still succeeds: the dirt in the grid goes back to main slot 0 and the
  // recipe is recorded as a hint in placement.
  ASSERT_TRUE(recipe_book::place_recipe(inv, fixture_recipe("stick"), crafting_fixture(), true, counter.planner()));
  EXPECT_EQ(inv.placement, (RecipeId{"voxelmoor", "stick"}));
  EXPECT_FALSE(inv.crafting_grid[1]);
  EXPECT_EQ(inv.main[0], plain("voxelmoor:dirt", 3));
  EXPECT_EQ(inv.revision, 1u);
  // Caps the number of trial plans. A search that tried craft counts one at a time down from a
  // full stack of 64 could go beyond it.
  EXPECT_LE(counter.calls, 9u);

  inv.main[20] = recipe_book_planks(6);
  // Reset so that the limit below covers the second call alone.
  counter.calls = 0;
  // Each craft takes one plank in cell 0 and one in cell 2, so 6 planks give 3 crafts and 3 planks
  // per cell. The old hint is cleared once the recipe is really laid out.
  ASSERT_TRUE(recipe_book::place_recipe(inv, fixture_recipe("stick"), crafting_fixture(), true, counter.planner()));
  EXPECT_FALSE(inv.placement);
  EXPECT_EQ(inv.crafting_grid[0], recipe_book_planks(3));
  EXPECT_EQ(inv.crafting_grid[2], recipe_book_planks(3));
  EXPECT_FALSE(inv.main[20]);
  // The result cell shows the yield of a single craft: 8 is not a multiple of the 3 crafts laid
  // out.
  EXPECT_EQ(inv.crafting_result, plain("voxelmoor:stick", 8));
  EXPECT_EQ(inv.revision, 2u);
  EXPECT_LE(counter.calls, 9u);
}

TEST(PlaceRecipe, AGridHoldingTheRecipeGrowsByOne) {
  PlayerInventory inv = knowing({"stick"});
  inv.crafting_grid[0] = recipe_book_planks(2);
  inv.crafting_grid[2] = recipe_book_planks(2);
  inv.main[9] = recipe_book_planks(10);
  // With the last flag false the grid grows by one craft, from 2 to 3 planks per cell, and 2
  // planks leave main slot 9.
  ASSERT_TRUE(inv.place_recipe(fixture_recipe("stick"), crafting_fixture(), false));
  EXPECT_EQ(inv.crafting_grid[0], recipe_book_planks(3));
  EXPECT_EQ(inv.crafting_grid[2], recipe_book_planks(3));
  EXPECT_EQ(inv.main[9], recipe_book_planks(8));

  // A full slot stops the growth.
  inv.crafting_grid[0] = recipe_book_planks(64);
  inv.crafting_grid[2] = recipe_book_planks(64);
  inv.main[9] = recipe_book_planks(64);
  const PlayerInventory before = inv;
  // There are 64 planks to spare, so the limit is the cells: a 65th plank would exceed the maximum
  // of 64.
  EXPECT_FALSE(inv.place_recipe(fixture_recipe("stick"), crafting_fixture(), false));
  EXPECT_EQ(inv.crafting_grid, before.crafting_grid);
  EXPECT_EQ(inv.revision, before.revision);
}

TEST(PlaceRecipe, SlotsStayWithinTheIngredientsDefaultMaximum) {
  PlayerInventory inv = knowing({"pearl_arrow"});
  inv.main[10] = plain("voxelmoor:ender_pearl", 16);
  inv.main[11] = plain("voxelmoor:ender_pearl", 16);
  inv.main[12] = plain("voxelmoor:ender_pearl", 8);
  inv.main[13] = plain("voxelmoor:flint", 64);
  // Pearls stack to 16, which caps the number of crafts at 16 although 40 pearls and 64 flint are
  // at hand. The flint cell is therefore held to 16 too, and slot 10 alone supplies the pearls.
  ASSERT_TRUE(inv.place_recipe(fixture_recipe("pearl_arrow"), crafting_fixture(), true));
  EXPECT_EQ(inv.crafting_grid[0], plain("voxelmoor:ender_pearl", 16));
  EXPECT_EQ(inv.crafting_grid[1], plain("voxelmoor:flint", 16));
  EXPECT_FALSE(inv.main[10]);
  EXPECT_EQ(inv.main[11], plain("voxelmoor:ender_pearl", 16));
}

TEST(PlaceRecipe, Refusals) {
  PlayerInventory unknown = knowing({});
  unknown.main[0] = recipe_book_planks(6);
  // The planks would be enough for the recipe; it is refused because the book does not know it.
  EXPECT_FALSE(unknown.place_recipe(fixture_recipe("stick"), crafting_fixture(), true));
  EXPECT_EQ(unknown.revision, 0u);

  PlayerInventory chest = knowing({"stick"});
  chest.screen = ChestScreen{};
  EXPECT_FALSE(chest.place_recipe(fixture_recipe("stick"), crafting_fixture(), true));

  // Grid stacks that cannot all go back into the inventory keep everything as it was.
  PlayerInventory full = knowing({"stick"});
  for (auto& cell : full.main) cell = plain("voxelmoor:dirt", 64);
  full.crafting_grid[1] = recipe_book_planks(1);
  // All main slots hold full stacks of dirt, so the plank in the grid has nowhere to go. The
  // refusal comes before the hint is recorded.
  EXPECT_FALSE(full.place_recipe(fixture_recipe("stick"), crafting_fixture(), true));
  EXPECT_EQ(full.crafting_grid[1], recipe_book_planks(1));
  EXPECT_FALSE(full.placement);
}

TEST(RecipeBookUnlocks, NewIdsOnlyAndEachOnce) {
  PlayerInventory inv = knowing({"cake"});
  // This second handle makes the book shared, so a write in place would show up here.
  const Shared<RecipeBook> shared = inv.recipe_book;
  EXPECT_FALSE(inv.update_recipe_book({RecipeId{"voxelmoor", "cake"}}));
  EXPECT_EQ(inv.revision, 0u);
  EXPECT_TRUE(inv.update_recipe_book({RecipeId{"voxelmoor", "cake"}, RecipeId{"voxelmoor", "stick"}}));
  EXPECT_EQ(inv.revision, 1u);
  // Only the id that was new is marked for display; the cake was already known and is left out.
  EXPECT_EQ(inv.recipe_book->toBeDisplayed, (std::set<RecipeId>{{"voxelmoor", "stick"}}));
  EXPECT_FALSE(shared->recipes.contains(RecipeId{"voxelmoor", "stick"}));  // copied on write

  const Cell sugar = plain("voxelmoor:sugar", 1);
  const Cell bucket = plain("voxelmoor:water_bucket", 1);
  const Cell wheat = plain("voxelmoor:wheat", 2);
  const Cell nothing;
  // Each pair holds the new cell first and the old one second, as addresses of the locals above,
  // which must outlive the call.
  const std::vector<recipe_book::SlotChange> changes = {
      {&sugar, &nothing},                      // unlocks the cake, which is known
      {&bucket, &bucket},                      // unchanged
      {&wheat, &nothing}, {&nothing, &wheat},  // emptied
      {&wheat, &sugar},                        // bread again
  };
  // Two entries bring in wheat, but the set reports bread once.
  EXPECT_EQ(recipe_book::unlocked_by_changes(crafting_fixture(), *inv.recipe_book, changes),
            (std::set<RecipeId>{{"voxelmoor", "bread"}}));
}

TEST(UnlockRecipesOnInventoryChange, NewStacksUnlockTheirRecipesOnce) {
  RecipeSet set;
  // The map goes from an item id to the recipes that holding it unlocks. Both items lead to
  // oak_planks, which tests the overlap.
  set.unlocks["voxelmoor:oak_log"] = {ResourceId{"voxelmoor", "oak_planks"}};
  set.unlocks["voxelmoor:stick"] = {ResourceId{"voxelmoor", "torch"}, ResourceId{"voxelmoor", "oak_planks"}};
  const std::optional<Shared<RecipeSet>> recipes = Shared<RecipeSet>::make(std::move(set));

  Shared<PlayerInventory> inventory = Shared<PlayerInventory>::make(PlayerInventory::make());
  const Shared<PlayerInventory> before = inventory;
  recipe_book::unlock_on_inventory_change(before, inventory, recipes);
  EXPECT_TRUE(Shared<PlayerInventory>::same(before, inventory));  // not replaced: nothing to look at

  // The handle is shared with before, so asking for write access copies the inventory and leaves
  // before as it was. Without the copy there would be no difference to find.
  PlayerInventory& changed = PlayerInventory::make_mut(inventory);
  EXPECT_FALSE(Shared<PlayerInventory>::same(before, inventory));
  changed.main[3] = plain("voxelmoor:oak_log", 1);
  changed.offhand = plain("voxelmoor:stick", 1);
  // Main and offhand are both looked at: the log gives planks, the stick gives torch and planks,
  // and the book ends with two ids.
  recipe_book::unlock_on_inventory_change(before, inventory, recipes);
  ASSERT_TRUE(inventory->recipe_book);
  EXPECT_EQ(inventory->recipe_book->recipes, (std::set<RecipeId>{{"voxelmoor", "oak_planks"}, {"voxelmoor", "torch"}}));
  EXPECT_TRUE(before->recipe_book->recipes.empty());

  // A stack equal to the one before unlocks nothing; without a recipe set nothing happens.
  const Shared<PlayerInventory> second_before = inventory;
  // Forces a separate copy with equal contents, so the handles differ and the slots themselves
  // have to be compared.
  PlayerInventory::make_mut(inventory);
  recipe_book::unlock_on_inventory_change(second_before, inventory, recipes);
  recipe_book::unlock_on_inventory_change(before, inventory, std::nullopt);
  EXPECT_EQ(inventory->recipe_book->recipes.size(), 2u);
}

}  // namespace
}  // namespace loam
