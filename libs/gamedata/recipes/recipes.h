#pragma once

// Crafting recipes: the reader of one recipe document, the loader of a world's recipes with their item
// tags and unlocks, and the queries of the crafting grid and the recipe book.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gamedata/tags/tags.h"
#include "resources/game_resources.h"
#include "resources/resource_id.h"

namespace loam {

// Item tag id to the item id texts it expands to.
using ItemTagMap = std::map<ResourceId, IdTextSet>;

struct IngredientChoice {
  enum class Kind : std::uint8_t { item, tag };
  Kind kind = Kind::item;
  std::string item;  // canonical id text
  ResourceId tag;

  friend bool operator==(const IngredientChoice&, const IngredientChoice&) = default;
};

struct Ingredient {
  std::vector<IngredientChoice> choices;  // never empty

  bool accepts(std::string_view item, const ItemTagMap& item_tags) const;
  // Ascending, each once; a missing tag adds nothing.
  std::vector<std::string> matching_items(const ItemTagMap& item_tags) const;

  friend bool operator==(const Ingredient&, const Ingredient&) = default;
};

enum class CraftingCategory : std::uint8_t { building = 0, equipment = 1, redstone = 2, misc = 3 };

struct RecipeShape {
  bool shaped = true;
  // Shaped: trimmed, so the outer rows and columns each hold an ingredient.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::optional<Ingredient>> cells;  // row-major, width × height
  // Shapeless, in document order.
  std::vector<Ingredient> ingredients;
};

struct Recipe {
  ResourceId id;
  ResourceId result_id;
  std::optional<nlohmann::json> result_components;
  std::uint32_t result_count = 1;
  std::string group;
  RecipeShape shape;
  std::uint32_t ingredient_count = 0;  // grid cells filled, 1 to 9
  CraftingCategory category = CraftingCategory::misc;
};

// A crafting grid is w × h cells (each 1 to 3), row-major, each empty or an item id text.
using GridCells = std::span<const std::optional<std::string>>;

struct ItemTotal {
  std::string item;
  std::uint32_t count = 0;

  friend bool operator==(const ItemTotal&, const ItemTotal&) = default;
};

// Row-major slots, each empty or an ingredient of the recipe.
using GridLayout = std::vector<const Ingredient*>;
// Row-major slots, each empty or the item to put there.
using Placement = std::vector<std::optional<std::string>>;

inline constexpr std::size_t kMaxGridCells = 9;

// The crafting recipes of a world, built once when it opens and then shared read-only.
struct RecipeSet {
  std::vector<Recipe> recipes;  // ascending id
  // List k holds the positions of the recipes that fill k cells; list 0 stays empty.
  std::array<std::vector<std::size_t>, kMaxGridCells + 1> by_ingredient_count;
  ItemTagMap item_tags;
  std::set<ResourceId> broken_item_tags;
  // Item id text to the recipes that obtaining it unlocks, ascending, each once.
  std::map<std::string, std::vector<ResourceId>, std::less<>> unlocks;
  std::vector<std::string> problems;
  std::set<std::string> skipped_types;
  // Derived by `index_items`: each item id text to the positions, ascending, of the recipes that have an
  // ingredient accepting it. A recipe that matches a grid accepts the grid's first item, so matching
  // then tries only those instead of every recipe of the same size.
  std::map<std::string, std::vector<std::size_t>, std::less<>> by_item;
  bool items_indexed = false;

  void index_items();
  const Recipe* matching_recipe(std::uint32_t width, std::uint32_t height, GridCells cells) const;
  std::span<const ResourceId> unlocked_by(std::string_view item) const;
};

namespace recipes {

Result<Recipe> parse_recipe(ResourceId id, const nlohmann::json& document);
Result<Ingredient> parse_ingredient(const nlohmann::json& value);
Result<std::vector<char32_t>> parse_pattern_row(const nlohmann::json& value);

// Only failures to list or read the data fail the load; bad documents become problems or are left out.
Result<RecipeSet> load_all(const GameResources& resources);

bool matches_pattern(const Recipe& recipe, std::uint32_t width, std::uint32_t height, GridCells cells,
                     const ItemTagMap& item_tags);
std::optional<GridLayout> grid_layout(const Recipe& recipe, std::uint32_t width, std::uint32_t height);
std::vector<ItemTotal> item_totals(std::span<const std::pair<std::string, std::uint32_t>> items);
std::optional<Placement> plan_placement(const Recipe& recipe, std::uint32_t width, std::uint32_t height,
                                        const ItemTagMap& item_tags, std::span<const ItemTotal> totals,
                                        std::uint32_t times);
const Recipe* find_by_id(std::span<const Recipe> recipes, const ResourceId& id);

}  // namespace recipes
}  // namespace loam
