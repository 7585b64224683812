/*
 * Reads players' saved NBT into inventories and checks the slots, equipment, selected slot and
 * recipe book that come out. Most inputs are SNBT text, and hand-built compounds cover empty lists
 * with a chosen element type. Two policies stand side by side: a fault in the slots, items or
 * equipment fails the whole read with an exact message, while a faulty recipe book only costs the
 * book.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "session/items/saved_inventory.h"
#include "session/items/tests/item_test_support.h"
#include "testing/nbt_builder.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using testing::error_of;
using testing::snbt;

RecipeId recipe(std::string path) { return {"voxelmoor", std::move(path)}; }

TEST(PlayerInventoryNbt, SlotsAndEquipment) {
  // Five entries fill two cells. The one without Slot goes to slot 0, the second Slot:4b replaces
  // the first, and 100 and -1 are skipped without an error.
  const auto inv = player_data::read_inventory(
      snbt("{SelectedItemSlot:3,Inventory:[{Slot:4b,id:'stone',count:5},{Slot:100b,id:'dirt'},{Slot:-1b,id:'dirt'},"
           "{id:'torch'},{Slot:4b,id:'dirt',count:2}],"
           "equipment:{head:{id:'iron_helmet'},feet:{id:'iron_boots'},offhand:{id:'shield'}}}"));
  ASSERT_TRUE(inv) << inv.error().to_string();
  EXPECT_EQ(inv->selected_slot, 3);
  EXPECT_EQ(inv->main[0]->id, "voxelmoor:torch");
  EXPECT_EQ(inv->main[4]->id, "voxelmoor:dirt");
  EXPECT_EQ(inv->main[4]->count, 2);
  EXPECT_EQ(std::ranges::count_if(inv->main, [](const auto& s) { return s.has_value(); }), 2);
  // Armor runs from head at index 0 to feet at index 3.
  EXPECT_EQ(inv->armor[0]->id, "voxelmoor:iron_helmet");
  EXPECT_FALSE(inv->armor[1] || inv->armor[2]);
  EXPECT_EQ(inv->armor[3]->id, "voxelmoor:iron_boots");
  EXPECT_EQ(inv->offhand->id, "voxelmoor:shield");

  // An empty list passes even with element type End, and absent fields take their defaults.
  const auto empty = player_data::read_inventory(testing::Compound{{"Inventory", testing::list(TagId::End, {})}});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->selected_slot, 0);
  EXPECT_EQ(empty->revision, 0u);
}

TEST(PlayerInventoryNbt, Faults) {
  // Types count as well as ranges: 3b is in range but a byte, so it is refused as a selected slot,
  // while an inventory Slot has to be a byte. Equipment faults name the piece before the item's
  // own message.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{SelectedItemSlot:3b}", "saved SelectedItemSlot must be between 0 and 8"},
      {"{SelectedItemSlot:9}", "saved SelectedItemSlot must be between 0 and 8"},
      {"{SelectedItemSlot:-1}", "saved SelectedItemSlot must be between 0 and 8"},
      {"{Inventory:{}}", "saved Inventory must be a list of compounds"},
      {"{Inventory:[1,2]}", "saved Inventory must be a list of compounds"},
      {"{Inventory:[{Slot:4,id:'stone'}]}", "saved inventory Slot must be an unsigned byte"},
      {"{Inventory:[{Slot:4b,id:'stone',count:0}]}", "item count must be between 1 and 99"},
      {"{equipment:[]}", "saved equipment must be a compound"},
      {"{equipment:{legs:{count:1}}}", "invalid legs item: item stack has no id"},
      {"{equipment:{offhand:'shield'}}", "invalid offhand item: item stack must be a compound"},
  };
  for (const auto& [text, message] : cases)
    EXPECT_EQ(error_of(player_data::read_inventory(snbt(text))), message) << text;
}

TEST(PlayerInventoryNbt, RecipeBook) {
  // Ids without a namespace get voxelmoor, so 'voxelmoor:a' and 'a' collapse into one set entry.
  // The flag accepts a nonzero double, and a missing flag is false.
  const auto inv = player_data::read_inventory(
      snbt("{recipeBook:{recipes:['b','voxelmoor:a','a'],toBeDisplayed:[],isGuiOpen:1.5d},Inventory:[{id:'stone'}]}"));
  ASSERT_TRUE(inv);
  EXPECT_EQ(inv->recipe_book->recipes, (std::set<RecipeId>{recipe("a"), recipe("b")}));
  EXPECT_TRUE(inv->recipe_book->isGuiOpen);
  EXPECT_FALSE(inv->recipe_book->isFilteringCraftable);

  // A bad book is dropped silently; the rest of the inventory still reads.
  for (const std::string book : {"{recipes:['Bad Id'],toBeDisplayed:[]}", "{recipes:[1],toBeDisplayed:[]}",
                                 "{recipes:[],toBeDisplayed:[],isGuiOpen:'x'}", "{toBeDisplayed:[]}", "5"}) {
    const NbtTag player = snbt("{recipeBook:" + book + ",Inventory:[{id:'stone'}]}");
    EXPECT_EQ(player_data::read_recipe_book(player), std::nullopt) << book;
    const auto read = player_data::read_inventory(player);
    ASSERT_TRUE(read) << book;
    EXPECT_TRUE(read->main[0]);
    // The direct reader reports a bad book as nullopt, whereas the inventory reader puts a default
    // book in its place.
    EXPECT_EQ(*read->recipe_book, RecipeBook{}) << book;
  }
  // An empty list of any element type is accepted.
  const NbtTag lists = testing::Compound{
      {"recipeBook", testing::Compound{{"recipes", testing::list(TagId::Int, {})},
                                       {"toBeDisplayed", snbt("{l:['x']}").compound_get("l")->clone()}}}};
  const auto book = player_data::read_recipe_book(lists);
  ASSERT_TRUE(book);
  EXPECT_TRUE(book->recipes.empty());
  // The id x is absent from recipes, so the reader does not require displayed ids to be known
  // ones.
  EXPECT_EQ(book->toBeDisplayed, (std::set<RecipeId>{recipe("x")}));
}

}  // namespace
}  // namespace loam
