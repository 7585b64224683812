/*
 * A single recipe set, built on first use and shared by all callers, supplies the crafting tests,
 * with a helper that looks up one of its recipes by path.
 */
#pragma once

#include "session/items/tests/inventory_test_support.h"
#include "testing/recipe_fixture.h"

// The recipes the crafting and recipe book tests craft with.
namespace loam::testing {

// The static set lives until the program ends, so references into it stay valid across tests. The
// rare_arrow recipe gives its result a component, which is what lets a test show such recipes
// being refused.
inline const RecipeSet& crafting_fixture() {
  static const RecipeSet set = recipe_set({
      shaped_recipe("voxelmoor:stick", {"#", "#"}, {{"#", "voxelmoor:oak_planks"}}, "voxelmoor:stick", 8),
      shapeless_recipe("voxelmoor:cake", {"voxelmoor:water_bucket", "voxelmoor:sugar"}, "voxelmoor:cake"),
      shapeless_recipe("voxelmoor:bread", {"voxelmoor:honey_bottle", "voxelmoor:wheat"}, "voxelmoor:bread"),
      shaped_recipe("voxelmoor:rare_arrow", {"#"}, {{"#", "voxelmoor:flint"}}, "voxelmoor:arrow", 1,
                    {{"voxelmoor:rarity", "rare"}}),
      shapeless_recipe("voxelmoor:stone_button", {"voxelmoor:stone"}, "voxelmoor:stone_button"),
      shapeless_recipe("voxelmoor:cobblestone_slab", {"voxelmoor:cobblestone"}, "voxelmoor:cobblestone_slab", 4),
      shapeless_recipe("voxelmoor:pearl_arrow", {"voxelmoor:ender_pearl", "voxelmoor:flint"}, "voxelmoor:arrow"),
  });
  return set;
}

// The path is the part after "voxelmoor:" and must name a recipe in the set above.
inline const Recipe& fixture_recipe(std::string_view path) {
  const Recipe* recipe = recipes::find_by_id(crafting_fixture().recipes, ResourceId{"voxelmoor", std::string(path)});
  EXPECT_TRUE(recipe) << path;
  return *recipe;
}

}  // namespace loam::testing
