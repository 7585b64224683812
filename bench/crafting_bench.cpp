// Placing a recipe from the book with `craft_all` on a full inventory, against a set of 1,000 shaped
// and shapeless recipes. Beside it, in the same run: the planner calls the placement made, replayed
// bare (nine of them, the most a placement may make), and the inventory copy each iteration starts
// from, so the figures are ratios. The placement's planner calls are counted once up front.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "gamedata/recipes/recipes.h"
#include "session/items/inventory.h"
#include "session/items/recipe_book.h"
#include "testing/recipe_fixture.h"

namespace loam {
namespace {

constexpr std::size_t kRecipes = 1000;
constexpr std::uint32_t kMostPlannerCalls = 9;

constexpr std::array<const char*, 16> kItems = {
    "voxelmoor:apple",  "voxelmoor:arrow", "voxelmoor:beef",     "voxelmoor:bone",
    "voxelmoor:book",   "voxelmoor:bowl",  "voxelmoor:bread",    "voxelmoor:brick",
    "voxelmoor:carrot", "voxelmoor:coal",  "voxelmoor:flint",    "voxelmoor:clay_ball",
    "voxelmoor:sugar",  "voxelmoor:wheat", "voxelmoor:charcoal", "voxelmoor:stone",
};

const char* item(std::size_t i) { return kItems[i % kItems.size()]; }

// Eight cobblestone round an ender pearl; the pearl's maximum of 16 caps the placement, so it asks the
// planner a ninth time.
Recipe target_recipe() {
  return testing::shaped_recipe("voxelmoor:target", {"###", "#P#", "###"},
                                {{"#", "voxelmoor:cobblestone"}, {"P", "voxelmoor:ender_pearl"}}, "voxelmoor:stick");
}

const RecipeSet& fixture() {
  static const RecipeSet set = [] {
    std::vector<Recipe> recipes;
    for (std::size_t i = 0; i + 1 < kRecipes; ++i) {
      const std::string name = "voxelmoor:r" + std::to_string(i);
      if (i % 2 == 0) {
        recipes.push_back(
            testing::shaped_recipe(name, {"AB", "BA"}, {{"A", item(i)}, {"B", item(i / 2 + 3)}}, "voxelmoor:stick"));
      } else {
        recipes.push_back(testing::shapeless_recipe(name, {item(i), item(i + 5), item(i / 3 + 1)}, "voxelmoor:stick"));
      }
    }
    recipes.push_back(target_recipe());
    return testing::recipe_set(std::move(recipes));
  }();
  return set;
}

const Recipe& placed() { return *recipes::find_by_id(fixture().recipes, ResourceId{"voxelmoor", "target"}); }

PlayerInventory full_inventory() {
  PlayerInventory inv = PlayerInventory::make();
  inv.screen = CraftingTableScreen{};
  for (std::size_t i = 0; i < kMainSlots; ++i) {
    inv.main[i] = i < 20 ? ItemStack::make("voxelmoor:cobblestone", 64, 64, NbtCompound{})
                         : ItemStack::make("voxelmoor:ender_pearl", 16, 16, NbtCompound{});
  }
  RecipeBook book;
  book.recipes.insert(RecipeId{"voxelmoor", "target"});
  inv.recipe_book = Shared<RecipeBook>::make(std::move(book));
  return inv;
}

struct PlannerCall {
  std::vector<ItemTotal> totals;
  std::uint32_t times = 0;
};

// The planner calls of one placement, recorded through the planner seam.
std::vector<PlannerCall> recorded_calls() {
  std::vector<PlannerCall> calls;
  PlayerInventory inv = full_inventory();
  const recipe_book::PlacementPlanner planner = [&](const Recipe& recipe, std::uint32_t w, std::uint32_t h,
                                                    const ItemTagMap& tags, std::span<const ItemTotal> totals,
                                                    std::uint32_t times) {
    calls.push_back({{totals.begin(), totals.end()}, times});
    return recipes::plan_placement(recipe, w, h, tags, totals, times);
  };
  // A fixture that no longer places would time a refusal instead.
  if (!recipe_book::place_recipe(inv, placed(), fixture(), true, planner) || !inv.crafting_grid[4]) std::abort();
  return calls;
}

void BM_PlaceRecipeCraftAll(benchmark::State& state) {
  const PlayerInventory base = full_inventory();
  const std::vector<PlannerCall> calls = recorded_calls();
  const Recipe& recipe = placed();
  const RecipeSet& set = fixture();
  std::int64_t placed_ok = 0;
  for (auto _ : state) {
    PlayerInventory inv = base;
    placed_ok += inv.place_recipe(recipe, set, true) && inv.crafting_grid[4] ? 1 : 0;
    benchmark::DoNotOptimize(inv.crafting_grid);
  }
  if (placed_ok != state.iterations()) state.SkipWithError("a placement did not place");
  state.SetItemsProcessed(state.iterations());
  state.counters["planner_calls"] = benchmark::Counter(static_cast<double>(calls.size()));
  state.counters["placements_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlaceRecipeCraftAll);

void BM_NineBarePlannerCalls(benchmark::State& state) {
  const std::vector<PlannerCall> calls = recorded_calls();
  const Recipe& recipe = placed();
  const ItemTagMap& tags = fixture().item_tags;
  constexpr std::uint32_t n = 3;
  for (auto _ : state) {
    for (std::uint32_t k = 0; k < kMostPlannerCalls; ++k) {
      const PlannerCall& call = calls[k % calls.size()];
      benchmark::DoNotOptimize(recipes::plan_placement(recipe, n, n, tags, call.totals, call.times));
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NineBarePlannerCalls);

void BM_InventoryCopy(benchmark::State& state) {
  const PlayerInventory base = full_inventory();
  for (auto _ : state) {
    PlayerInventory inv = base;
    benchmark::DoNotOptimize(inv.main);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InventoryCopy);

}  // namespace
}  // namespace loam
