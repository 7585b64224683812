// The shape of a newly interned block state: collision and outline over a varied set of states.
#include <benchmark/benchmark.h>

#include <vector>

#include "world/collision.h"

namespace loam {
namespace {

// Times two shape queries, collision and outline, over one fixed list of 20 block states. The list
// mixes plain cubes, blocks whose shape hangs on their properties, and names given without
// properties. Each benchmark builds its own copy before timing starts, then walks the whole list
// once per iteration, so a result is an average over the mix and shifts when a state is added or
// removed.
std::vector<BlockState> interned_states() {
  std::vector<BlockState> states;
  // Properties default to none, so a bare name gives a state with an empty property map.
  auto add = [&](std::string name, std::initializer_list<std::pair<const std::string, std::string>> props = {}) {
    states.push_back(BlockState{std::move(name), PropertyMap(props)});
  };
  add("voxelmoor:stone");
  add("voxelmoor:air");
  add("voxelmoor:grass_block", {{"snowy", "false"}});
  add("voxelmoor:oak_log", {{"axis", "y"}});
  add("voxelmoor:birch_leaves", {{"distance", "3"}, {"persistent", "false"}, {"waterlogged", "false"}});
  add("voxelmoor:short_grass");
  add("voxelmoor:water", {{"level", "0"}});
  add("voxelmoor:oak_slab", {{"type", "top"}, {"waterlogged", "false"}});
  add("voxelmoor:stone_brick_stairs",
      {{"facing", "south"}, {"half", "bottom"}, {"shape", "inner_left"}, {"waterlogged", "false"}});
  add("voxelmoor:spruce_fence",
      {{"north", "true"}, {"east", "false"}, {"south", "true"}, {"west", "false"}, {"waterlogged", "false"}});
  // The four sides differ on purpose of coverage: low, tall and none all occur in this one state.
  add("voxelmoor:cobblestone_wall", {{"up", "true"},
                                     {"north", "low"},
                                     {"east", "tall"},
                                     {"south", "none"},
                                     {"west", "low"},
                                     {"waterlogged", "false"}});
  add("voxelmoor:oak_door",
      {{"facing", "east"}, {"half", "lower"}, {"hinge", "left"}, {"open", "true"}, {"powered", "false"}});
  add("voxelmoor:white_stained_glass_pane",
      {{"north", "true"}, {"east", "true"}, {"south", "false"}, {"west", "false"}, {"waterlogged", "false"}});
  add("voxelmoor:red_bed", {{"facing", "west"}, {"occupied", "false"}, {"part", "head"}});
  add("voxelmoor:chest", {{"facing", "north"}, {"type", "left"}, {"waterlogged", "false"}});
  add("voxelmoor:snow", {{"layers", "4"}});
  add("voxelmoor:anvil", {{"facing", "east"}});
  add("voxelmoor:cauldron");
  add("voxelmoor:red_wall_banner", {{"facing", "north"}});
  // Shares its ending with the cobblestone wall above but carries no properties, so the shape code
  // also meets a wall with its sides and post unstated.
  add("voxelmoor:mossy_stone_brick_wall");
  return states;
}

// The traits are classified inside the timed loop, so the figure covers classification plus shape,
// not the shape alone.
void BM_CollisionShape(benchmark::State& state) {
  const std::vector<BlockState> states = interned_states();
  for (auto _ : state) {
    for (const BlockState& s : states)
      benchmark::DoNotOptimize(collision::collision_shape(s, block_traits::classify(s)));
  }
  // Counts states, not passes: 1,000 iterations over 20 states report 20,000 items.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(states.size()));
}
BENCHMARK(BM_CollisionShape);

// Classifies in the loop just as the collision benchmark does, so the difference between the two
// figures comes from the shape calls.
void BM_OutlineShape(benchmark::State& state) {
  const std::vector<BlockState> states = interned_states();
  for (auto _ : state) {
    for (const BlockState& s : states) benchmark::DoNotOptimize(collision::outline_shape(s, block_traits::classify(s)));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(states.size()));
}
BENCHMARK(BM_OutlineShape);

}  // namespace
}  // namespace loam
