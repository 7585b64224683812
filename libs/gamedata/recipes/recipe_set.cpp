// Matching crafting grids against the loaded recipes and planning their placement from the inventory.

#include <algorithm>
#include <limits>

#include "gamedata/recipes/recipes.h"

namespace loam {

namespace {

// Pairs each demand with its own accepted supply by augmenting paths, in the fixed order that decides
// which supply a demand gets. At most nine demands, so the recursion stays shallow.
class Assignment {
 public:
  // The spans and the tag map are held by reference, not copied, so the caller's containers must
  // stay alive and unchanged while the object is in use.
  Assignment(std::span<const Ingredient* const> demands, std::span<const std::string_view> supplies,
             const ItemTagMap& item_tags)
      : demands_(demands),
        supplies_(supplies),
        item_tags_(item_tags),
        owner_(supplies.size(), kNone),
        visited_(supplies.size(), false) {}

  // Seats the demands in index order and stops at the first that cannot be seated. Stopping early
  // loses nothing: a demand with no augmenting path now would not gain one after later demands are
  // seated.
  bool run() {
    for (std::size_t demand = 0; demand < demands_.size(); ++demand) {
      // The marks belong to one search. Left over from the previous demand, they would hide
      // supplies that this demand may still take.
      std::fill(visited_.begin(), visited_.end(), false);
      if (!try_demand(demand)) return false;
    }
    return true;
  }

  // The supply assigned to each demand, after a successful run.
  std::vector<std::size_t> supply_of_demands() const {
    // Inverts `owner_`, which maps supply to demand. After a successful `run` no entry is left at
    // `kNone`, so the result can be used as indices directly.
    std::vector<std::size_t> chosen(demands_.size(), kNone);
    for (std::size_t supply = 0; supply < owner_.size(); ++supply) {
      if (owner_[supply] != kNone) chosen[owner_[supply]] = supply;
    }
    return chosen;
  }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  // Takes the first accepted supply that is free or whose owner can move elsewhere. With demands
  // [#planks, oak] and supplies [oak, birch], demand 0 takes oak; demand 1 accepts nothing else,
  // so demand 0 is moved to birch and demand 1 gets oak.
  bool try_demand(std::size_t demand) {
    for (std::size_t supply = 0; supply < supplies_.size(); ++supply) {
      if (visited_[supply] || !demands_[demand]->accepts(supplies_[supply], item_tags_)) continue;
      // Must be set before the recursive call, or the displaced owner could choose this same
      // supply again and the recursion would not end.
      visited_[supply] = true;
      if (owner_[supply] == kNone || try_demand(owner_[supply])) {
        // Ownership changes only once the previous owner has found another supply, so a failed
        // search leaves earlier assignments as they were.
        owner_[supply] = demand;
        return true;
      }
    }
    return false;
  }

  std::span<const Ingredient* const> demands_;
  std::span<const std::string_view> supplies_;
  const ItemTagMap& item_tags_;
  std::vector<std::size_t> owner_;
  std::vector<bool> visited_;
};

// Callers check this before relying on width * height, which keeps the product between 1 and 9 and
// free of overflow.
bool valid_grid(std::uint32_t width, std::uint32_t height) {
  return width >= 1 && width <= 3 && height >= 1 && height <= 3;
}

std::size_t filled(GridCells cells) {
  return static_cast<std::size_t>(std::ranges::count_if(cells, [](const auto& cell) { return cell.has_value(); }));
}

// Checks the whole grid, not just the area under the shape, so a stray item outside the pattern
// rejects the placement too.
bool placement_fits(const RecipeShape& shape, std::uint32_t width, std::uint32_t height, GridCells cells,
                    std::uint32_t ox, std::uint32_t oy, bool mirrored, const ItemTagMap& item_tags) {
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::optional<std::string>& cell = cells[x + width * y];
      const Ingredient* wanted = nullptr;
      if (x >= ox && x < ox + shape.width && y >= oy && y < oy + shape.height) {
        // Mirroring flips columns within the shape, not within the grid. For a shape 2 wide at ox
        // 1, grid columns 1 and 2 read pattern columns 1 and 0.
        const std::uint32_t column = mirrored ? shape.width - 1 - (x - ox) : x - ox;
        const std::optional<Ingredient>& pattern = shape.cells[column + shape.width * (y - oy)];
        if (pattern) wanted = &*pattern;
      }
      // A wanted cell must be filled with an accepted item; a cell with no wanted ingredient must
      // be empty.
      if (wanted ? !cell || !wanted->accepts(*cell, item_tags) : cell.has_value()) return false;
    }
  }
  return true;
}

}  // namespace

// One fitting choice is enough. Item texts are compared exactly, so `item` must be in canonical
// form, such as "voxelmoor:stick"; a tag absent from the map accepts nothing.
bool Ingredient::accepts(std::string_view item, const ItemTagMap& item_tags) const {
  for (const IngredientChoice& choice : choices) {
    if (choice.kind == IngredientChoice::Kind::item) {
      if (choice.item == item) return true;
    } else if (auto tag = item_tags.find(choice.tag); tag != item_tags.end() && tag->second.contains(item)) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> Ingredient::matching_items(const ItemTagMap& item_tags) const {
  IdTextSet items;
  for (const IngredientChoice& choice : choices) {
    if (choice.kind == IngredientChoice::Kind::item) {
      items.insert(choice.item);
    } else if (auto tag = item_tags.find(choice.tag); tag != item_tags.end()) {
      items.insert(tag->second.begin(), tag->second.end());
    }
  }
  return {items.begin(), items.end()};
}

// Has to run again after `recipes` or `item_tags` change: the index stores positions in `recipes`
// and the tags as expanded now, and `matching_recipe` does not check whether it is still current.
void RecipeSet::index_items() {
  by_item.clear();
  for (std::size_t position = 0; position < recipes.size(); ++position) {
    const RecipeShape& shape = recipes[position].shape;
    // Gathering a recipe's items in a set first adds its position once per item, even when several
    // ingredients accept the same item.
    IdTextSet accepted;
    auto add = [&](const Ingredient& ingredient) {
      for (std::string& item : ingredient.matching_items(item_tags)) accepted.insert(std::move(item));
    };
    for (const Ingredient& ingredient : shape.ingredients) add(ingredient);
    for (const std::optional<Ingredient>& cell : shape.cells) {
      if (cell) add(*cell);
    }
    for (const std::string& item : accepted) by_item[item].push_back(position);
  }
  items_indexed = true;
}

// Both paths try positions in ascending order and return the first match, so with `recipes` sorted
// by id the smallest matching id wins. The pointer refers into `recipes` and is invalidated when
// that vector is changed.
const Recipe* RecipeSet::matching_recipe(std::uint32_t width, std::uint32_t height, GridCells cells) const {
  const std::size_t count = filled(cells);
  // `by_ingredient_count` has slots 0 to 9, so a larger count must be turned away before it is
  // used as an index.
  if (count > kMaxGridCells) return nullptr;
  if (!items_indexed) {
    for (std::size_t position : by_ingredient_count[count]) {
      if (recipes::matches_pattern(recipes[position], width, height, cells, item_tags)) return &recipes[position];
    }
    return nullptr;
  }
  auto first = std::ranges::find_if(cells, [](const auto& cell) { return cell.has_value(); });
  if (first == cells.end()) return nullptr;
  auto candidates = by_item.find(**first);
  if (candidates == by_item.end()) return nullptr;
  for (std::size_t position : candidates->second) {
    const Recipe& recipe = recipes[position];
    // An index list mixes recipes of different sizes, so the cheap count comparison comes before
    // the pattern work.
    if (recipe.ingredient_count == count && recipes::matches_pattern(recipe, width, height, cells, item_tags)) {
      return &recipe;
    }
  }
  return nullptr;
}

// The span views the vector stored in `unlocks`, so it must not be kept across changes to that
// entry.
std::span<const ResourceId> RecipeSet::unlocked_by(std::string_view item) const {
  auto found = unlocks.find(item);
  if (found == unlocks.end()) return {};
  return found->second;
}

namespace recipes {

bool matches_pattern(const Recipe& recipe, std::uint32_t width, std::uint32_t height, GridCells cells,
                     const ItemTagMap& item_tags) {
  if (!valid_grid(width, height) || cells.size() != width * height) return false;
  // For shapeless recipes this makes the assignment complete: `run` proves that every ingredient
  // has its own item, and equal counts mean that no item is left over.
  if (filled(cells) != recipe.ingredient_count) return false;
  const RecipeShape& shape = recipe.shape;
  if (!shape.shaped) {
    std::vector<const Ingredient*> demands;
    for (const Ingredient& ingredient : shape.ingredients) demands.push_back(&ingredient);
    std::vector<std::string_view> supplies;
    for (const auto& cell : cells) {
      if (cell) supplies.push_back(*cell);
    }
    return Assignment(demands, supplies, item_tags).run();
  }
  // Also protects the loop bounds below: in unsigned arithmetic a height of 1 minus a shape height
  // of 2 would wrap to 4294967295.
  if (width < shape.width || height < shape.height) return false;
  for (std::uint32_t oy = 0; oy <= height - shape.height; ++oy) {
    for (std::uint32_t ox = 0; ox <= width - shape.width; ++ox) {
      if (placement_fits(shape, width, height, cells, ox, oy, false, item_tags) ||
          placement_fits(shape, width, height, cells, ox, oy, true, item_tags)) {
        return true;
      }
    }
  }
  return false;
}

// The layout points at ingredients inside `recipe`, so the recipe must outlive it and stay
// unmodified.
std::optional<GridLayout> grid_layout(const Recipe& recipe, std::uint32_t width, std::uint32_t height) {
  if (!valid_grid(width, height)) return std::nullopt;
  GridLayout layout(width * height, nullptr);
  const RecipeShape& shape = recipe.shape;
  if (!shape.shaped) {
    if (width * height < shape.ingredients.size()) return std::nullopt;
    for (std::size_t i = 0; i < shape.ingredients.size(); ++i) layout[i] = &shape.ingredients[i];
    return layout;
  }
  if (width < shape.width || height < shape.height) return std::nullopt;
  // Centres the shape, rounding towards the top left: width 1 in a grid of 3 gives offset 1, while
  // 2 in 3 and 1 in 2 give 0.
  const std::uint32_t ox = (width - shape.width) / 2;
  const std::uint32_t oy = (height - shape.height) / 2;
  for (std::uint32_t r = 0; r < shape.height; ++r) {
    for (std::uint32_t c = 0; c < shape.width; ++c) {
      const std::optional<Ingredient>& cell = shape.cells[c + shape.width * r];
      if (cell) layout[(ox + c) + width * (oy + r)] = &*cell;
    }
  }
  return layout;
}

std::vector<ItemTotal> item_totals(std::span<const std::pair<std::string, std::uint32_t>> items) {
  std::map<std::string, std::uint32_t, std::less<>> sums;
  for (const auto& [item, count] : items) {
    std::uint32_t& sum = sums[item];
    // Compares before adding so that the sum saturates instead of wrapping. With sum 3 and count
    // 4294967295, the count exceeds the remaining 4294967292 and the total becomes 4294967295.
    sum = count > std::numeric_limits<std::uint32_t>::max() - sum ? std::numeric_limits<std::uint32_t>::max()
                                                                  : sum + count;
  }
  std::vector<ItemTotal> totals;
  for (auto& [item, count] : sums) totals.push_back(ItemTotal{item, count});
  return totals;
}

// Lays the recipe out, turns the stock into units of `times` equal items and assigns one unit to
// each occupied slot. A slot therefore gets a single item kind for all `times` crafts.
std::optional<Placement> plan_placement(const Recipe& recipe, std::uint32_t width, std::uint32_t height,
                                        const ItemTagMap& item_tags, std::span<const ItemTotal> totals,
                                        std::uint32_t times) {
  // Zero must be rejected here because `times` is a divisor below.
  if (times == 0) return std::nullopt;
  const std::optional<GridLayout> layout = grid_layout(recipe, width, height);
  if (!layout) return std::nullopt;
  std::vector<const Ingredient*> demands;
  std::vector<std::size_t> slots;
  for (std::size_t slot = 0; slot < layout->size(); ++slot) {
    if ((*layout)[slot]) {
      demands.push_back((*layout)[slot]);
      slots.push_back(slot);
    }
  }
  // Each unit stands for `times` items of its kind.
  std::vector<std::string_view> units;
  for (const ItemTotal& total : totals) {
    if (total.count < times) continue;
    if (std::ranges::none_of(demands,
                             [&](const Ingredient* demand) { return demand->accepts(total.item, item_tags); })) {
      continue;
    }
    // No kind can serve more slots than there are demands. With 3 demands, 64 items and `times` 2,
    // min(3, 32) gives 3 units.
    const std::size_t repeat = std::min<std::size_t>(demands.size(), total.count / times);
    units.insert(units.end(), repeat, total.item);
  }
  if (units.size() < demands.size()) return std::nullopt;
  // Units follow the order of `totals`, so where several kinds fit, the one listed earlier is
  // tried first.
  Assignment assignment(demands, units, item_tags);
  if (!assignment.run()) return std::nullopt;
  Placement placement(layout->size());
  const std::vector<std::size_t> chosen = assignment.supply_of_demands();
  for (std::size_t demand = 0; demand < demands.size(); ++demand)
    placement[slots[demand]] = std::string(units[chosen[demand]]);
  return placement;
}

const Recipe* find_by_id(std::span<const Recipe> recipes, const ResourceId& id) {
  for (const Recipe& recipe : recipes) {
    if (recipe.id == id) return &recipe;
  }
  return nullptr;
}

}  // namespace recipes
}  // namespace loam
