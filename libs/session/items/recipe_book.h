#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>

#include "core/shared.h"
#include "gamedata/recipes/recipes.h"
#include "session/items/inventory.h"

// The recipe book: placing a chosen recipe's ingredients into the grid and unlocking recipes as new
// items arrive. `PlayerInventory::place_recipe` and `update_recipe_book` live in recipe_book.cpp.
namespace loam::recipe_book {

// The placement planner of the recipe data; `recipes::plan_placement` unless a caller counts or
// scripts its answers.
using PlacementPlanner = std::function<std::optional<Placement>(
    const Recipe& recipe, std::uint32_t width, std::uint32_t height, const ItemTagMap& item_tags,
    std::span<const ItemTotal> totals, std::uint32_t times)>;

// Crafts are searched in [0, 100), so the planner runs at most seven times for the search and twice
// more for the placement.
inline constexpr std::uint32_t kCraftSearchEnd = 100;

bool place_recipe(PlayerInventory& inv, const Recipe& recipe, const RecipeSet& recipes, bool craft_all,
                  const PlacementPlanner& planner);

// One watched slot after an inventory change.
struct SlotChange {
  const std::optional<ItemStack>* now = nullptr;
  const std::optional<ItemStack>* before = nullptr;
};

// The recipes that the changed slots unlock and the book does not know yet, each once.
std::set<RecipeId> unlocked_by_changes(const RecipeSet& recipes, const RecipeBook& book,
                                       std::span<const SlotChange> changes);

// After an input that replaced the inventory (copy-on-write happened), adds to the recipe book the
// recipes that the newly obtained stacks unlock.
void unlock_on_inventory_change(const Shared<PlayerInventory>& before, Shared<PlayerInventory>& after,
                                const std::optional<Shared<RecipeSet>>& recipes);

}  // namespace loam::recipe_book
