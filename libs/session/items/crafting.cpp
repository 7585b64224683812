/*
 * Works out the crafting result from the visible grid and spends the grid when the result is
 * taken. Both ways of taking, onto the cursor or straight into the inventory slots, first refresh
 * the result, then place it, and only then consume the grid. Consuming removes one item per
 * occupied cell and refreshes the result again, which is what lets the quick craft loop see
 * whether another craft is possible. The shared state is the grid, the result, the carried stack
 * and the revision counter.
 */
#include "session/items/crafting.h"

#include <array>
#include <limits>

#include "core/error.h"
#include "gamedata/recipes/recipes.h"
#include "persistence/nbt_equality.h"
#include "session/items/quick_move.h"

namespace loam {
namespace {

constexpr std::size_t kMaxQuickCrafts = 99;

constexpr std::array<std::pair<std::string_view, crafting::ContainerRemainder>, 5> kRemainders = {{
    {"voxelmoor:water_bucket", {"voxelmoor:bucket", 16}},
    {"voxelmoor:lava_bucket", {"voxelmoor:bucket", 16}},
    {"voxelmoor:milk_bucket", {"voxelmoor:bucket", 16}},
    {"voxelmoor:honey_bottle", {"voxelmoor:glass_bottle", 64}},
    {"voxelmoor:dragon_breath", {"voxelmoor:glass_bottle", 64}},
}};

bool crafting_screen(const PlayerInventory& inv) {
  return std::holds_alternative<InventoryOwnScreen>(inv.screen) ||
         std::holds_alternative<CraftingTableScreen>(inv.screen);
}

// Two absent results are equal. An unresolved stack never equals another, so it counts as a change
// and gets replaced.
bool same_result(const std::optional<ItemStack>& a, const std::optional<ItemStack>& b) {
  if (!a || !b) return !a && !b;
  return a->count == b->count && a->id == b->id && a->max_stack_size == b->max_stack_size && a->resolved() &&
         b->resolved() && nbt_eq(a->components, b->components);
}

// A JSON null is not an object, so it counts as components here, unlike an absent value or an
// empty object.
bool no_components(const std::optional<nlohmann::json>& components) {
  return !components || (components->is_object() && components->empty());
}

std::optional<ItemStack> result_for(const PlayerInventory& inv, const RecipeSet& recipes) {
  const std::size_t visible = inv.visible_grid_slots();
  for (std::size_t i = 0; i < visible; ++i) {
    const std::optional<ItemStack>& cell = inv.crafting_grid[i];
    // One unchecked cell, or one that disagrees with its prototype, blocks the whole result, so
    // such a stack is never turned into other items.
    if (cell && (!inventory::is_checked(*cell) || cell->prototype_disagrees())) return std::nullopt;
  }
  const std::uint32_t width = crafting::grid_width(inv);
  const std::vector<std::optional<std::string>> cells = crafting::grid_items(inv);
  const Recipe* recipe = recipes.matching_recipe(width, width, cells);
  if (!recipe) return std::nullopt;
  std::string id = recipe->result_id.ns + ":" + recipe->result_id.path;
  const std::optional<std::uint32_t> max = item_defaults::default_max_stack_size(id);
  // The result is built with empty components, so a recipe that sets some is refused instead of
  // yielding a plain item.
  if (!max || *max < 1 || *max > kMaxStackSizeLimit || !no_components(recipe->result_components)) return std::nullopt;
  if (recipe->result_count < 1 || recipe->result_count > *max) return std::nullopt;
  return ItemStack::make(std::move(id), static_cast<std::int32_t>(recipe->result_count), *max, NbtTag(NbtCompound{}));
}

}  // namespace

namespace crafting {

std::optional<ContainerRemainder> container_remainder(std::string_view item) {
  for (const auto& [consumed, remainder] : kRemainders) {
    if (consumed == item) return remainder;
  }
  return std::nullopt;
}

std::uint32_t grid_width(const PlayerInventory& inv) {
  return std::holds_alternative<CraftingTableScreen>(inv.screen) ? 3 : 2;
}

std::vector<std::optional<std::string>> grid_items(const PlayerInventory& inv) {
  const std::uint32_t width = grid_width(inv);
  std::vector<std::optional<std::string>> cells(width * width);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (inv.crafting_grid[i]) cells[i] = inv.crafting_grid[i]->id;
  }
  return cells;
}

}  // namespace crafting

void PlayerInventory::update_crafting_result(const RecipeSet& recipes) {
  // The old result stays as it was while such a screen is open.
  if (is_container_screen(screen)) return;
  std::optional<ItemStack> next = result_for(*this, recipes);
  // Leaving early keeps the revision unchanged when nothing visible changed.
  if (same_result(next, crafting_result)) return;
  crafting_result = std::move(next);
  ++revision;
}

std::optional<std::vector<ItemStack>> PlayerInventory::take_crafting_result(const RecipeSet& recipes, bool creative) {
  if (!crafting_screen(*this)) return std::nullopt;
  update_crafting_result(recipes);
  if (!crafting_result) return std::nullopt;
  if (!carried) {
    carried = *crafting_result;
  } else if (carried->can_stack_with(*crafting_result)) {
    // Every refusal comes before the carried stack or the grid is touched. With 60 carried, a
    // limit of 64 and a result of 4, the total of 64 is taken; with 62 carried, 66 is refused
    // whole, as a craft is never split.
    if (!carried->max_stack_size) fatal("resolved output");
    const std::int64_t total = static_cast<std::int64_t>(carried->count) + crafting_result->count;
    if (total > static_cast<std::int64_t>(*carried->max_stack_size)) return std::nullopt;
    carried->count = static_cast<std::int32_t>(total);
  } else {
    return std::nullopt;
  }
  return consume_crafting_grid(recipes, creative);
}

// Each occupied cell loses one item, however many the result holds. Returns the remainders that
// found no room, which the caller has to hand on.
std::vector<ItemStack> PlayerInventory::consume_crafting_grid(const RecipeSet& recipes, bool creative) {
  std::vector<ItemStack> drops;
  const std::size_t visible = visible_grid_slots();
  for (std::size_t i = 0; i < visible; ++i) {
    std::optional<ItemStack>& cell = crafting_grid[i];
    if (!cell) continue;
    std::optional<ItemStack> remainder;
    // Read before the count drops, because the cell and its id may be overwritten below.
    if (const std::optional<crafting::ContainerRemainder> r = crafting::container_remainder(cell->id)) {
      remainder = ItemStack::make(std::string(r->item), 1, r->max_stack_size, NbtTag(NbtCompound{}));
    }
    // The last item of a cell gives its place to the remainder, or leaves the cell empty if there
    // is none. A larger stack still fills the cell, so its remainder goes to the inventory, and in
    // creative one that does not fit is discarded.
    if (--cell->count <= 0) {
      cell = std::move(remainder);
    } else if (remainder) {
      std::optional<ItemStack> rest = insert_stack(std::move(*remainder));
      if (rest && !creative) drops.push_back(std::move(*rest));
    }
  }
  // The grid has changed even if the next result equals the last one, so the revision rises here
  // regardless.
  ++revision;
  update_crafting_result(recipes);
  return drops;
}

std::optional<std::vector<ItemStack>> PlayerInventory::quick_craft(const RecipeSet& recipes, bool creative) {
  if (!crafting_screen(*this)) return std::nullopt;
  update_crafting_result(recipes);
  if (!crafting_result) return std::nullopt;
  // Copied, since the result is replaced during the loop. Consuming the grid can make a different
  // recipe match, and the loop must stop there.
  const std::string item = crafting_result->id;
  std::vector<ItemStack> drops;
  std::size_t crafts = 0;
  while (crafts < kMaxQuickCrafts && crafting_result && crafting_result->id == item) {
    ItemStack copy = *crafting_result;
    // Works on a copy because the move lowers its count. If nothing moves, the loop ends with this
    // craft's ingredients unspent; after a partial move the rest becomes a drop.
    if (!inventory::move_into_slots(main, inventory::kHotbarFirstReversed, copy)) break;
    ++crafts;
    if (copy.count > 0) drops.push_back(std::move(copy));
    std::vector<ItemStack> left = consume_crafting_grid(recipes, creative);
    std::ranges::move(left, std::back_inserter(drops));
  }
  if (crafts == 0) return std::nullopt;
  return drops;
}

}  // namespace loam
