/*
 * Builds recipes by writing them as JSON and running that through the recipe reader, so a fixture
 * has to pass the same parsing as a recipe document. `recipe_set` then sorts the recipes and
 * derives the lookup tables from their final positions.
 */
#include "testing/recipe_fixture.h"

#include <algorithm>
#include <set>

#include "core/error.h"

namespace loam::testing {
namespace {

// A bad id or recipe is a mistake in the test itself, so it goes to `fatal` with the reader's
// message instead of back to the caller.
Recipe parsed(std::string_view name, const nlohmann::json& document) {
  Result<ResourceId> id = ResourceId::parse(name);
  if (!id) fatal("fixture recipe id");
  Result<Recipe> recipe = recipes::parse_recipe(*id, document);
  if (!recipe) fatal("fixture recipe: " + recipe.error().to_string());
  return std::move(*recipe);
}

nlohmann::json result_of(std::string_view result, std::uint32_t count, const nlohmann::json& components) {
  nlohmann::json out = {{"id", result}, {"count", count}};
  // Null means no components, and the key is then left out rather than written as null.
  if (!components.is_null()) out["components"] = components;
  return out;
}

}  // namespace

Recipe shaped_recipe(std::string_view name, const std::vector<std::string>& pattern,
                     const std::map<std::string, std::string>& key, std::string_view result, std::uint32_t count,
                     const nlohmann::json& components) {
  // Starts as an object so that an empty key map still becomes {} and not null.
  nlohmann::json keys = nlohmann::json::object();
  for (const auto& [symbol, item] : key) keys[symbol] = item;
  return parsed(name, {{"type", "voxelmoor:crafting_shaped"},
                       {"pattern", pattern},
                       {"key", keys},
                       {"result", result_of(result, count, components)}});
}

Recipe shapeless_recipe(std::string_view name, const std::vector<std::string>& ingredients, std::string_view result,
                        std::uint32_t count) {
  return parsed(name, {{"type", "voxelmoor:crafting_shapeless"},
                       {"ingredients", ingredients},
                       {"result", result_of(result, count, nullptr)}});
}

RecipeSet recipe_set(std::vector<Recipe> recipes) {
  RecipeSet set;
  // Must come first: the tables below store positions in the sorted list, and sorting later would
  // make them point at other recipes.
  std::ranges::sort(recipes, {}, &Recipe::id);
  set.recipes = std::move(recipes);
  std::map<std::string, std::set<ResourceId>> unlocks;
  for (std::size_t position = 0; position < set.recipes.size(); ++position) {
    const Recipe& recipe = set.recipes[position];
    set.by_ingredient_count[recipe.ingredient_count].push_back(position);
    // Collecting ids in a set means a recipe with eight cells of the same item is listed once
    // under that item.
    const auto unlock = [&](const Ingredient& ingredient) {
      for (const std::string& item : ingredient.matching_items(set.item_tags)) unlocks[item].insert(recipe.id);
    };
    for (const Ingredient& ingredient : recipe.shape.ingredients) unlock(ingredient);
    // Empty cells of a pattern hold no ingredient and unlock nothing.
    for (const std::optional<Ingredient>& cell : recipe.shape.cells) {
      if (cell) unlock(*cell);
    }
  }
  // The sets are already in order, so each item's list comes out sorted by recipe id.
  for (auto& [item, ids] : unlocks) set.unlocks.emplace(item, std::vector<ResourceId>(ids.begin(), ids.end()));
  set.index_items();
  return set;
}

}  // namespace loam::testing
