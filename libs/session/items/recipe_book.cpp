/*
 * Lays out a known recipe in the crafting grid from the player's own items, and unlocks recipes
 * when items appear in the inventory. Placement counts usable items, searches for the largest
 * craftable number, has the planner assign an item to each slot and then rebuilds the grid on a
 * copy that replaces the inventory only on success. Unlocking compares slots before and after a
 * change, looks up the recipes tied to the new items and adds the unknown ones to the book.
 */
#include "session/items/recipe_book.h"

#include <algorithm>
#include <limits>

#include "core/error.h"
#include "persistence/nbt_equality.h"
#include "session/items/crafting.h"

namespace loam {
namespace {

bool crafting_screen(const PlayerInventory& inv) {
  return std::holds_alternative<InventoryOwnScreen>(inv.screen) ||
         std::holds_alternative<CraftingTableScreen>(inv.screen);
}

// The items `available_ingredients` counts, summed per id. An inventory holds few distinct stacks, so
// the prototype check is asked once per run of identical stacks and the sums are gathered before the
// id texts are copied: the placement is dominated by the planner, not by this bookkeeping.
std::vector<ItemTotal> available_totals(const PlayerInventory& inv) {
  std::vector<std::pair<std::string, std::uint32_t>> sums;
  const ItemStack* last = nullptr;
  bool last_usable = false;
  const auto add = [&](const std::optional<ItemStack>& cell) {
    if (!cell) return;
    if (!last || last->id != cell->id || !(last->components == cell->components) ||
        last->max_stack_size != cell->max_stack_size) {
      last_usable = cell->is_plain_undamaged();
      last = &*cell;
    }
    if (!last_usable) return;
    // Clamped to between zero and the stack maximum: 70 items with a maximum of 64 count as 64.
    const auto count =
        static_cast<std::uint32_t>(std::min<std::int64_t>(std::max(cell->count, 0), *cell->max_stack_size));
    const auto found = std::ranges::find(sums, cell->id, &std::pair<std::string, std::uint32_t>::first);
    if (found == sums.end()) {
      sums.emplace_back(cell->id, count);
    } else {
      // The sum stops at the largest value instead of wrapping to a small one.
      found->second = count > std::numeric_limits<std::uint32_t>::max() - found->second
                          ? std::numeric_limits<std::uint32_t>::max()
                          : found->second + count;
    }
  };
  for (const auto& cell : inv.main) add(cell);
  // Items already in the grid count as supplies, because placement returns them to the main slots
  // before filling the grid.
  for (std::size_t i = 0; i < inv.visible_grid_slots(); ++i) add(inv.crafting_grid[i]);
  return recipes::item_totals(sums);
}

// The per-slot count of a placement, capped by the smallest default maximum among its items.
std::uint32_t placement_cap(const Placement& placement, std::uint32_t crafts) {
  // Asking for 20 crafts with an ingredient that stacks to 16 gives 16. An item without a known
  // default gives 0, which the caller treats as no placement.
  std::uint32_t cap = crafts;
  const std::string* last = nullptr;
  for (const std::optional<std::string>& item : placement) {
    if (!item || (last && *last == *item)) continue;
    last = &*item;
    cap = std::min(cap, item_defaults::default_max_stack_size(*item).value_or(0));
  }
  return cap;
}

bool same_content(const ItemStack& a, const ItemStack& b) {
  return a.count == b.count && a.id == b.id && a.max_stack_size == b.max_stack_size &&
         nbt_eq(a.components, b.components);
}

// Fills grid slot `slot` with `need` items of `item` from the main slots, first slot first.
void fill_from_main(PlayerInventory& inv, std::size_t slot, const std::string& item, std::uint32_t need) {
  std::optional<ItemStack>& target = inv.crafting_grid[slot];
  // Gathers from as many stacks as needed: for 5 items, stacks of 3 and 4 give 3 and then 2,
  // leaving 2 behind. Later stacks must be able to merge with what the slot already holds. When no
  // source is left, the slot keeps what it got.
  while (need > 0) {
    const auto source = std::ranges::find_if(inv.main, [&](const std::optional<ItemStack>& cell) {
      return cell && cell->id == item && cell->is_plain_undamaged() && (!target || target->can_stack_with(*cell));
    });
    if (source == inv.main.end()) return;
    const auto moved = static_cast<std::int32_t>(std::min<std::int64_t>((*source)->count, need));
    if (!target) {
      target = **source;
      target->count = moved;
    } else {
      target->count += moved;
    }
    (*source)->count -= moved;
    if ((*source)->count <= 0) source->reset();
    need -= static_cast<std::uint32_t>(moved);
  }
}

}  // namespace

namespace recipe_book {

bool place_recipe(PlayerInventory& inv, const Recipe& recipe, const RecipeSet& recipes, bool craft_all,
                  const PlacementPlanner& planner) {
  // Refused unless a crafting screen is open and the recipe is in the player's book.
  if (!crafting_screen(inv) || !inv.recipe_book ||
      !inv.recipe_book->recipes.contains(RecipeId{recipe.id.ns, recipe.id.path}))
    return false;
  const std::uint32_t n = crafting::grid_width(inv);
  if (!recipes::grid_layout(recipe, n, n)) return false;
  const std::vector<ItemTotal> totals = available_totals(inv);
  const auto plan = [&](std::uint32_t crafts) { return planner(recipe, n, n, recipes.item_tags, totals, crafts); };

  std::uint32_t lo = 0, hi = kCraftSearchEnd;
  // Binary search for the largest workable number of crafts: `lo` is zero or has been planned,
  // `hi` is the end or has failed. It relies on smaller numbers working whenever a larger one
  // does. With an end of 16 and supplies for 5, it tries 8, 4, 6 and 5. The end itself is never
  // tried.
  while (lo + 1 < hi) {
    const std::uint32_t mid = (lo + hi) / 2;
    if (plan(mid)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  const std::uint32_t crafts = lo;
  const std::size_t visible = inv.visible_grid_slots();

  std::optional<Placement> placement;
  std::uint32_t per_slot = 0;
  if (crafts > 0) {
    const bool holds = recipes::matches_pattern(recipe, n, n, crafting::grid_items(inv), recipes.item_tags);
    std::uint32_t wanted = craft_all ? crafts : 1;
    // The grid already shows this recipe, so a repeated click adds one item per slot. Each filled
    // cell must have room for one more, and its count must be below the craftable number;
    // otherwise nothing changes.
    if (holds) {
      std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
      for (std::size_t i = 0; i < visible; ++i) {
        const std::optional<ItemStack>& cell = inv.crafting_grid[i];
        if (!cell) continue;
        if (!cell->resolved() ||
            static_cast<std::int64_t>(cell->count) + 1 > std::min<std::int64_t>(*cell->max_stack_size, crafts))
          return false;
        smallest = std::min<std::int64_t>(smallest, cell->count);
      }
      // Counted from the smallest cell: grid counts of 3 and 4 ask for 4 per slot.
      if (!craft_all) wanted = static_cast<std::uint32_t>(smallest + 1);
    }
    placement = plan(wanted);
    if (placement) {
      per_slot = placement_cap(*placement, wanted);
      // A lowered count is planned again, because the assignment was made for the larger number.
      if (per_slot != wanted) placement = per_slot == 0 ? std::nullopt : plan(per_slot);
    }
  }

  // All moves happen on the copy, so an early return leaves `inv` untouched even with the grid
  // half emptied.
  PlayerInventory copy = inv.clone();
  for (std::size_t i = 0; i < visible; ++i) {
    std::optional<ItemStack> taken = std::exchange(copy.crafting_grid[i], std::nullopt);
    if (!taken) continue;
    // A leftover from the insertion means the main slots cannot take the grid back, and the whole
    // placement is refused.
    if (taken->prototype_disagrees() || copy.insert_stack(std::move(*taken))) return false;
  }
  copy.crafting_result.reset();

  // Nothing can be laid out, but this is still a success: the grid items go back to the main
  // slots, and the recipe is remembered in `placement`.
  if (!placement) {
    copy.placement = RecipeId{recipe.id.ns, recipe.id.path};
    copy.revision = inv.revision + 1;
    inv = std::move(copy);
    return true;
  }
  for (std::size_t slot = 0; slot < placement->size(); ++slot) {
    if (!(*placement)[slot]) continue;
    if (slot >= kCraftingGridSlots) fatal("placement within the crafting grid");
    fill_from_main(copy, slot, *(*placement)[slot], per_slot);
  }
  copy.placement.reset();
  // Recomputed only after all slots are filled, since the result depends on the complete grid.
  copy.update_crafting_result(recipes);
  // One change for the whole placement, whatever the recomputation counted on the copy.
  copy.revision = inv.revision + 1;
  inv = std::move(copy);
  return true;
}

std::set<RecipeId> unlocked_by_changes(const RecipeSet& recipes, const RecipeBook& book,
                                       std::span<const SlotChange> changes) {
  std::set<RecipeId> taken;
  for (const SlotChange& change : changes) {
    if (!change.now || !*change.now) continue;
    const ItemStack& now = **change.now;
    // An unchanged stack unlocks nothing. A missing or empty earlier cell counts as changed, and
    // so does a different count of the same item.
    if (change.before && *change.before && same_content(**change.before, now)) continue;
    for (const ResourceId& id : recipes.unlocked_by(now.id)) {
      RecipeId recipe{id.ns, id.path};
      if (!book.recipes.contains(recipe)) taken.insert(std::move(recipe));
    }
  }
  return taken;
}

}  // namespace recipe_book

bool PlayerInventory::place_recipe(const Recipe& recipe, const RecipeSet& recipes, bool craft_all) {
  return recipe_book::place_recipe(*this, recipe, recipes, craft_all, &recipes::plan_placement);
}

bool PlayerInventory::update_recipe_book(const std::set<RecipeId>& ids) {
  if (!recipe_book) recipe_book = Shared<RecipeBook>::make();
  // Checked before `make_mut`, so a call with only known ids neither asks for a writable book nor
  // advances `revision`. An empty book may still have been created above.
  const bool any_new = std::ranges::any_of(ids, [&](const RecipeId& id) { return !recipe_book->recipes.contains(id); });
  if (!any_new) return false;
  RecipeBook& book = RecipeBook::make_mut(recipe_book);
  for (const RecipeId& id : ids) {
    // Only ids that were really added are marked for display; known ones in the same set are not
    // marked again.
    if (book.recipes.insert(id).second) book.toBeDisplayed.insert(id);
  }
  ++revision;
  return true;
}

void recipe_book::unlock_on_inventory_change(const Shared<PlayerInventory>& before, Shared<PlayerInventory>& after,
                                             const std::optional<Shared<RecipeSet>>& recipes) {
  // Both handles referring to the same inventory means there is nothing to compare, so the slot
  // scan is skipped.
  if (!recipes || !*recipes || !after || Shared<PlayerInventory>::same(before, after)) return;
  // Static so that `book` can refer to it when the player has no book yet.
  static const RecipeBook kEmptyBook;
  const RecipeBook& book = after->recipe_book ? *after->recipe_book : kEmptyBook;
  std::vector<SlotChange> changes;
  for (std::size_t i = 0; i < kMainSlots; ++i)
    changes.push_back({&after->main[i], before ? &before->main[i] : nullptr});
  // Only the main slots and the offhand are compared; armor, grid and container changes unlock
  // nothing here. Without an inventory before, every filled slot counts as new.
  changes.push_back({&after->offhand, before ? &before->offhand : nullptr});
  // `book` and `changes` refer into `after`, so they are used up here, before `make_mut` is asked
  // for a writable inventory.
  const std::set<RecipeId> unlocked = unlocked_by_changes(**recipes, book, changes);
  if (!unlocked.empty()) PlayerInventory::make_mut(after).update_recipe_book(unlocked);
}

}  // namespace loam
