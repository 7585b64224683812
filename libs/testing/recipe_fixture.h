#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/recipes/recipes.h"

// Small recipe sets built in memory through the recipe reader, for the crafting tests and benchmark.
namespace loam::testing {

// A shaped recipe: pattern rows and a key of single item ids; `result` is a full id text.
Recipe shaped_recipe(std::string_view name, const std::vector<std::string>& pattern,
                     const std::map<std::string, std::string>& key, std::string_view result, std::uint32_t count = 1,
                     const nlohmann::json& components = nullptr);
// A shapeless recipe of single item ids (an id may repeat).
Recipe shapeless_recipe(std::string_view name, const std::vector<std::string>& ingredients, std::string_view result,
                        std::uint32_t count = 1);

// The recipes sorted by id and counted by the cells they fill, with the item index built; obtaining
// any ingredient item of a recipe unlocks it.
RecipeSet recipe_set(std::vector<Recipe> recipes);

}  // namespace loam::testing
