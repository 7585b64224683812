/*
 * Builds a client archive and a folder pack above it, then runs the block loot, interaction loot
 * and recipe loaders over the result. Broken documents are mixed with good ones, so the checks
 * cover what loads, what is reported and in which order. Interaction tables are added to the
 * object that the block loader returned, which is why the block tables are loaded first. The
 * loaded data is then used: an ore is rolled with two tools and a recipe is matched in a grid. A
 * separate test fixes positions in the list of block table names.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/random.h"
#include "gamedata/loot/loot_json.h"
#include "gamedata/recipes/recipes.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::id;
using gamedata_test::tag_path;
using gamedata_test::values_of;
using testing::DataPackFixture;
using testing::PackForm;

// Stands in for most block tables, where the test needs a valid table but does not look at its
// drops.
constexpr std::string_view kStoneTable =
    R"({"type":"voxelmoor:block","pools":[{"rolls":1,"entries":[{"type":"voxelmoor:item","name":"cobblestone"}]}]})";
// The first child needs silk touch and drops the ore itself. Without it the second child drops
// diamonds, with the count raised by fortune.
constexpr std::string_view kOreTable =
    R"({"type":"voxelmoor:block","pools":[{"rolls":1,"entries":[{"type":"voxelmoor:alternatives","children":[
  {"type":"voxelmoor:item","name":"diamond_ore","condition":{"type":"voxelmoor:match_tool","predicate":{"predicates":{"voxelmoor:enchantments":[{"enchantments":"silk_touch","levels":{"min":1}}]}}}},
  {"type":"voxelmoor:item","name":"diamond","modifier":{"type":"voxelmoor:apply_bonus","enchantment":"fortune","formula":"voxelmoor:ore_drops"}}]}]}]})";

std::string table_path(std::string_view name) { return fmt::format("data/voxelmoor/loot_table/blocks/{}.json", name); }

// Positions are checked at chosen places in the list, so a name inserted, lost or moved before one
// of them shifts it and fails the test.
TEST(LootJson, BlockTableNamesInLoadOrder) {
  const std::vector<std::string> names = loot_json::block_table_names();
  ASSERT_EQ(names.size(), loot_json::kBlockTableCount);
  // A set drops duplicates, so equal sizes mean that no name occurs twice.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  EXPECT_EQ(names[0], "grass_block");
  EXPECT_EQ(names[159], "stone_button");
  EXPECT_EQ(names[174], "oak_planks");
  EXPECT_EQ(names[187], "crafting_table");
  EXPECT_EQ(names[188], "oak_log");
  EXPECT_EQ(names[238], "acacia_slab");
  // 96 places after acacia_slab is index 334, the one just before cut_red_sandstone_slab.
  EXPECT_EQ(names[238 + 96], "yellow_wool_slab");
  EXPECT_EQ(names[335], "cut_red_sandstone_slab");
  EXPECT_EQ(names[339], "white_banner");
  EXPECT_EQ(names.back(), "black_banner");
  EXPECT_EQ(std::ranges::count(names, "bamboo_wood"), 0);
  EXPECT_EQ(std::ranges::count(names, "stripped_bamboo_block"), 1);
  EXPECT_EQ(std::ranges::count(names, "stone_brick_slab"), 1);
}

// Every block table but petrified_oak_slab and one broken, an interaction table, thirty recipes, item
// tags in two layers and advancements of each shape: loaded, rolled and crafted.
TEST(LootJson, PackOverTheClientArchive) {
  DataPackFixture data;
  for (const std::string& name : loot_json::block_table_names()) {
    // Leaving the file out makes the loader report a listed table as missing.
    if (name == "petrified_oak_slab") continue;
    // The gravel text stops in the middle of the document, so it fails in the JSON parser and not
    // in the table reader.
    data.file(table_path(name), name == "gravel"        ? std::string_view(R"({"pools":[)")
                                : name == "diamond_ore" ? kOreTable
                                                        : kStoneTable);
  }
  // Replaces the stone table that the loop wrote for dirt. It is valid JSON, but 2.5 rolls are
  // refused.
  data.file(table_path("dirt"), R"({"pools":[{"rolls":2.5,"entries":[]}]})");
  data.file(
      "data/voxelmoor/loot_table/harvest.json",
      R"({"type":"voxelmoor:block_interact","pools":[{"rolls":1,"entries":[{"type":"voxelmoor:item","name":"honeycomb"}]}]})");
  // A block table that is later requested as an interaction table, so it is refused for its
  // context.
  data.file("data/voxelmoor/loot_table/wrong.json", R"({"type":"voxelmoor:block"})");
  // In this lower layer broken is not valid JSON, logs refers to broken, and outer refers to logs
  // as an optional value. This shows how far one unreadable tag file spreads.
  data.file(tag_path("item", "planks"), values_of({"oak_planks"}));
  data.file(tag_path("item", "logs"), values_of({"#broken", "oak_log"}));
  data.file(tag_path("item", "broken"), "[");
  data.file(tag_path("item", "outer"), R"({"values":[{"id":"#logs","required":false}]})");
  // One cell wide and two high, so it takes two ingredients and has a fixed shape to look for in
  // the grid below.
  data.file(
      "data/voxelmoor/recipe/stick.json",
      R"({"type":"voxelmoor:crafting_shaped","pattern":["#","#"],"key":{"#":"#planks"},"result":{"id":"stick","count":4}})");
  // The file number is padded and the ingredient number is not: i = 1 writes dye01.json, which
  // takes dye1. The advancements below name both forms.
  for (int i = 0; i < 27; ++i) {
    data.file(fmt::format("data/voxelmoor/recipe/dye{:02}.json", i),
              fmt::format(
                  R"({{"type":"voxelmoor:crafting_shapeless","ingredients":["dye{}"],"result":{{"id":"wool"}}}})", i));
  }
  // The type has no namespace, so the recipe is counted among the skipped types. Its missing
  // pattern is not reported as a problem.
  data.file("data/voxelmoor/recipe/cut.json", R"({"type":"crafting_shaped"})");
  data.file("data/voxelmoor/recipe/notype.json", R"({"pattern":[]})");
  data.file("data/voxelmoor/recipe/bad.json",
            R"({"type":"voxelmoor:crafting_shaped","pattern":["#"],"key":{},"result":{"id":"a"}})");
  // The reward list names one recipe that exists and one that does not; the latter must not appear
  // among the unlocked recipes.
  data.file(
      "data/voxelmoor/advancement/sticks.json",
      R"({"rewards":{"recipes":["stick","unknown"]},"criteria":{"has":{"trigger":"voxelmoor:inventory_changed","conditions":{"items":[{"items":"#planks"}]}}}})");
  // Both criteria stand in one requirement group, and holding dye1 is expected to unlock the
  // recipe although the other criterion is a tick trigger.
  data.file("data/voxelmoor/advancement/grouped.json",
            R"({"rewards":{"recipes":["dye01"]},"requirements":[["a","b"]],"criteria":{
      "a":{"trigger":"voxelmoor:inventory_changed","conditions":{"items":[{"items":["dye1"]}]}},"b":{"trigger":"voxelmoor:tick"}}})");
  // Here criterion b is in no requirement group, and the recipe is expected not to be listed under
  // dye2.
  data.file("data/voxelmoor/advancement/unlisted.json",
            R"({"rewards":{"recipes":["dye02"]},"requirements":[["a"]],"criteria":{
      "a":{"trigger":"voxelmoor:inventory_changed","conditions":{"items":[{"items":["dye2"]}]}},"b":{"trigger":"voxelmoor:tick"}}})");
  // Files added from here on go to the upper pack. Its planks are merged with those below, and its
  // readable broken tag does not clear the mark left by the unreadable one.
  data.pack("upper", PackForm::Folder);
  data.file(tag_path("item", "planks"), values_of({"birch_planks"}));
  data.file(tag_path("item", "broken"), values_of({"stone"}));
  GameResources resources = data.open();

  auto tables = loot_json::block_tables(resources);
  ASSERT_TRUE(tables) << tables.error().to_string();
  // The same object is filled further, and messages are appended to those of the blocks. harvest
  // is requested twice but stored once.
  ASSERT_TRUE(loot_json::interaction_tables(*tables, resources, {id("wrong"), id("harvest"), id("harvest")}));
  // The 352 tables are the listed names less dirt, gravel and petrified_oak_slab.
  EXPECT_EQ(tables->blocks->size(), 352u);
  EXPECT_EQ(tables->interactions->size(), 1u);
  ASSERT_EQ(tables->messages.size(), 4u);
  EXPECT_EQ(tables->messages[0],
            "invalid block loot table data/voxelmoor/loot_table/blocks/dirt.json: "
            "non-constant loot rolls are unsupported");
  // Only the start is compared, since the rest is the JSON parser's own wording.
  EXPECT_TRUE(tables->messages[1].starts_with(
      "invalid block loot table data/voxelmoor/loot_table/blocks/gravel.json: invalid JSON: "));
  EXPECT_EQ(tables->messages[2], "missing block loot table data/voxelmoor/loot_table/blocks/petrified_oak_slab.json");
  EXPECT_EQ(tables->messages[3],
            "invalid interaction loot table data/voxelmoor/loot_table/wrong.json: "
            "loot table has an unsupported context");

  // Two generators with the same seed: one is consumed by the roll, the other shows what should
  // have been drawn.
  Lcg48Random lcg(0);
  RandomSourceOf random(lcg);
  const ToolContext fortune{"voxelmoor:iron_pickaxe", 1, {{id("fortune"), 3}}};
  auto drops = block_loot::roll_drops_with_tool(*tables, "diamond_ore", std::nullopt, fortune, &random);
  ASSERT_TRUE(drops) << drops.error().to_string();
  Lcg48Random expected(0);
  // Fortune 3 draws below 3 + 2 = 5. Draws 0 and 1 give one diamond, while 2, 3 and 4 give that
  // many.
  const std::int32_t drawn = expected.next_int(5);
  EXPECT_EQ(drops->at(0).item, id("diamond"));
  EXPECT_EQ(drops->at(0).count, static_cast<std::uint32_t>(drawn >= 2 ? drawn : 1));
  // Equal states prove that the roll made this one draw and no other.
  EXPECT_EQ(lcg.state(), expected.state());
  // With silk touch the ore itself drops. The null random source shows that this path needs no
  // draw.
  const ToolContext silk{"voxelmoor:iron_pickaxe", 1, {{id("silk_touch"), 1}}};
  EXPECT_EQ(block_loot::roll_drops_with_tool(*tables, "diamond_ore", std::nullopt, silk, nullptr)->at(0).item,
            id("diamond_ore"));

  auto recipes = recipes::load_all(resources);
  ASSERT_TRUE(recipes) << recipes.error().to_string();
  // The 27 dye recipes and the stick recipe.
  EXPECT_EQ(recipes->recipes.size(), 28u);
  ASSERT_EQ(recipes->problems.size(), 3u);
  EXPECT_TRUE(recipes->problems[0].starts_with("invalid item tag data/voxelmoor/tags/item/broken.json: "));
  EXPECT_EQ(recipes->problems[1], "invalid recipe data/voxelmoor/recipe/bad.json: undefined shaped key #");
  EXPECT_EQ(recipes->problems[2], "recipe data/voxelmoor/recipe/notype.json has no type");
  EXPECT_EQ(recipes->skipped_types, std::set<std::string>{"crafting_shaped"});
  // A tag is marked broken when a file of its own fails or when it refers to a broken tag, even
  // optionally. The values that could be read are still kept, as the logs tag shows below.
  EXPECT_EQ(recipes->broken_item_tags, (std::set<ResourceId>{id("broken"), id("logs"), id("outer")}));
  EXPECT_EQ(recipes->item_tags.at(id("planks")), (IdTextSet{"voxelmoor:birch_planks", "voxelmoor:oak_planks"}));
  EXPECT_EQ(recipes->item_tags.at(id("logs")), (IdTextSet{"voxelmoor:oak_log", "voxelmoor:stone"}));
  EXPECT_EQ(recipes->by_ingredient_count[1].size(), 27u);
  EXPECT_EQ(recipes->by_ingredient_count[2].size(), 1u);
  // birch_planks comes from the upper pack, so this lookup works only if the advancement's #planks
  // is resolved against the merged tag.
  EXPECT_EQ(std::vector<ResourceId>(recipes->unlocked_by("voxelmoor:birch_planks").begin(),
                                    recipes->unlocked_by("voxelmoor:birch_planks").end()),
            std::vector<ResourceId>{id("stick")});
  EXPECT_EQ(recipes->unlocked_by("voxelmoor:dye1").size(), 1u);
  EXPECT_TRUE(recipes->unlocked_by("voxelmoor:dye2").empty());

  // The grid is listed row by row, so indexes 1 and 3 are the right column of a 2 by 2 grid. The
  // narrow pattern must match away from the left edge and accept a different plank in each cell.
  const std::vector<std::optional<std::string>> grid = {std::nullopt, "voxelmoor:birch_planks", std::nullopt,
                                                        "voxelmoor:oak_planks"};
  const Recipe* sticks = recipes->matching_recipe(2, 2, grid);
  ASSERT_NE(sticks, nullptr);
  EXPECT_EQ(sticks->result_id, id("stick"));
  EXPECT_EQ(sticks->result_count, 4u);
}

}  // namespace
}  // namespace loam
