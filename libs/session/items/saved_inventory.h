#pragma once

#include <optional>
#include <set>
#include <span>

#include "core/error.h"
#include "persistence/nbt_tag.h"
#include "session/items/inventory.h"

// The inventory and recipe book readers of the player compound.
namespace loam::player_data {

// "SelectedItemSlot", "Inventory", "equipment" and the recipe book into a new inventory; any error
// drops the whole inventory.
Result<PlayerInventory> read_inventory(const NbtTag& player);
// None for any fault: a broken book costs the player only its display state, never the inventory.
std::optional<RecipeBook> read_recipe_book(const NbtTag& player);
// The ids of a saved recipe list, each once, or none when one is no valid id.
std::optional<std::set<RecipeId>> collect_recipe_ids(std::span<const NbtTag> elements);

}  // namespace loam::player_data
