#include <array>
#include <optional>
#include <string>

#include "fuzz/scratch_resources.h"
#include "gamedata/recipes/recipes.h"

// The input's parts (cut at the seed separator) stand as two recipes and an item tag of the data pack,
// loaded as a world opening loads them; every recipe that loads is then matched, laid out and planned
// against a grid of the items the seeds use.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  static loam::fuzz::ScratchResources scratch;
  static constexpr std::array<std::string_view, 3> kPaths = {
      "data/voxelmoor/recipe/a.json", "data/voxelmoor/recipe/b.json", "data/voxelmoor/tags/item/planks.json"};
  const auto parts = scratch.put_parts(kPaths, loam::fuzz::bytes(data, size));
  auto set = loam::recipes::load_all(scratch.resources());
  if (!set) return 0;
  loam::fuzz::reached_reader();
  set->index_items();
  const std::array<std::optional<std::string>, 9> grid = {"voxelmoor:oak_planks", std::nullopt, std::nullopt,
                                                          "voxelmoor:oak_planks", std::nullopt, std::nullopt,
                                                          std::nullopt,           std::nullopt, "voxelmoor:stick"};
  (void)set->matching_recipe(3, 3, grid);
  (void)set->matching_recipe(1, 2, std::span(grid).first(2));
  (void)set->unlocked_by("voxelmoor:oak_planks");
  const std::array<std::pair<std::string, std::uint32_t>, 2> items = {
      std::pair{std::string("voxelmoor:oak_planks"), 64u}, std::pair{std::string("voxelmoor:stick"), 3u}};
  const auto totals = loam::recipes::item_totals(items);
  for (const loam::Recipe& recipe : set->recipes) {
    (void)loam::recipes::grid_layout(recipe, 3, 3);
    (void)loam::recipes::plan_placement(recipe, 3, 3, set->item_tags, totals, 1);
    (void)loam::recipes::plan_placement(recipe, 2, 2, set->item_tags, totals, 64);
  }
  return 0;
}
