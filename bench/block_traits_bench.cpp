#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "world/block_state.h"
#include "world/block_traits.h"

namespace loam {
namespace {

// A palette like a loaded world's: named blocks, family endings, dyed and wooden names and names of
// no family, each with a property so states differ from their names.
std::vector<BlockState> palette() {
  static constexpr const char* kNames[] = {"voxelmoor:stone",
                                           "voxelmoor:air",
                                           "voxelmoor:water",
                                           "voxelmoor:oak_log",
                                           "voxelmoor:oak_stairs",
                                           "voxelmoor:stone_slab",
                                           "voxelmoor:red_bed",
                                           "voxelmoor:oak_fence",
                                           "voxelmoor:birch_leaves",
                                           "voxelmoor:grass_block",
                                           "voxelmoor:cyan_stained_glass_pane",
                                           "voxelmoor:iron_door",
                                           "voxelmoor:chest",
                                           "voxelmoor:block_of_nothing"};
  std::vector<BlockState> states;
  for (int variant = 0; variant < 64; ++variant) {
    for (const char* name : kNames) states.push_back(BlockState{name, {{"variant", std::to_string(variant)}}});
  }
  return states;
}

// Interning a palette into a fresh registry: every state is classified once, beside its value.
void BM_InternPalette(benchmark::State& st) {
  const std::vector<BlockState> states = palette();
  for (auto _ : st) {
    BlockStateRegistry registry;
    for (const BlockState& s : states) benchmark::DoNotOptimize(registry.intern(s));
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(states.size()));
}
BENCHMARK(BM_InternPalette);

// Baseline: the same states into the bare containers a registry keeps, with no traits.
void BM_InternPaletteBare(benchmark::State& st) {
  const std::vector<BlockState> states = palette();
  for (auto _ : st) {
    std::vector<BlockState> values;
    std::map<BlockState, std::uint32_t> ids;
    for (const BlockState& s : states) {
      if (const auto it = ids.find(s); it != ids.end()) {
        benchmark::DoNotOptimize(it->second);
        continue;
      }
      const auto id = static_cast<std::uint32_t>(values.size());
      values.push_back(s);
      ids.emplace(s, id);
      benchmark::DoNotOptimize(id);
    }
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(states.size()));
}
BENCHMARK(BM_InternPaletteBare);

// A snapshot holds the registry while the game interns one new state: the contents, traits with
// them, are cloned once.
void BM_InternWhileShared(benchmark::State& st) {
  BlockStateRegistry registry;
  for (const BlockState& s : palette()) registry.intern(s);
  std::uint32_t next = 0;
  for (auto _ : st) {
    const BlockStateRegistry snapshot = registry;
    benchmark::DoNotOptimize(registry.intern(BlockState{"voxelmoor:new", {{"n", std::to_string(next++)}}}));
    benchmark::DoNotOptimize(snapshot.size());
  }
}
BENCHMARK(BM_InternWhileShared);

// The traits of every state read by id, as the rules now read them.
void BM_TraitsById(benchmark::State& st) {
  BlockStateRegistry registry;
  for (const BlockState& s : palette()) registry.intern(s);
  for (auto _ : st) {
    std::uint32_t flags = 0;
    for (BlockStateId id = 0; id < registry.size(); ++id) flags ^= registry.traits(id).flags;
    benchmark::DoNotOptimize(flags);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(registry.size()));
}
BENCHMARK(BM_TraitsById);

// Baseline: the same traits classified afresh from each state's name, as call sites did before.
void BM_TraitsByName(benchmark::State& st) {
  BlockStateRegistry registry;
  for (const BlockState& s : palette()) registry.intern(s);
  for (auto _ : st) {
    std::uint32_t flags = 0;
    for (BlockStateId id = 0; id < registry.size(); ++id) flags ^= block_traits::classify(*registry.get(id)).flags;
    benchmark::DoNotOptimize(flags);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(registry.size()));
}
BENCHMARK(BM_TraitsByName);

}  // namespace
}  // namespace loam
