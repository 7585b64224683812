#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <vector>

#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

constexpr std::size_t kChanges = 10'000;

testing::WorldSpec terrain_spec() {
  testing::WorldSpec spec = testing::BlockGameFixture::standard_spec();
  spec.min_chunk = {-2, -2};
  spec.max_chunk = {2, 2};
  return spec;
}

// Scattered positions inside the stone of the 5 by 5 chunks, each once.
std::vector<IVec3> scattered_positions() {
  std::mt19937 rng(42);
  std::uniform_int_distribution<std::int32_t> xz(-32, 47);
  std::uniform_int_distribution<std::int32_t> y(1, 31);
  std::set<IVec3> seen;
  std::vector<IVec3> out;
  while (out.size() < kChanges) {
    const IVec3 p{xz(rng), y(rng), xz(rng)};
    if (seen.insert(p).second) out.push_back(p);
  }
  return out;
}

// Plan and commit with the cascade, as every rule of the game changes a block; stone and
// cobblestone neither light nor react.
void BM_PlanAndCommitSwaps(benchmark::State& state) {
  testing::BlockGameFixture fx(terrain_spec(), {});
  LoadedGame& game = fx.game();
  const std::vector<IVec3> positions = scattered_positions();
  const BlockStateId ids[2] = {fx.id("voxelmoor:stone"), fx.id("voxelmoor:cobblestone")};
  std::size_t round = 1;
  for (auto _ : state) {
    const BlockStateId id = ids[round++ & 1];
    for (const IVec3& p : positions) {
      BlockChange change = pipeline::plan(BlockPlanContext(game).reads(), p, id, true, false);
      pipeline::commit(BlockChangeContext(game).writes(), p, id, true, std::move(change));
    }
  }
  benchmark::DoNotOptimize(game.changes.world_revision);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kChanges));
}
BENCHMARK(BM_PlanAndCommitSwaps)->Unit(benchmark::kMillisecond);

// The bare world write of the same positions, the baseline of the figure above.
void BM_BareWorldSwaps(benchmark::State& state) {
  testing::BlockGameFixture fx(terrain_spec(), {});
  LoadedWorld world = *fx.game().world.world;
  const std::vector<IVec3> positions = scattered_positions();
  const BlockStateId ids[2] = {fx.id("voxelmoor:stone"), fx.id("voxelmoor:cobblestone")};
  world = *fx.game().world.world;
  std::size_t round = 1;
  for (auto _ : state) {
    const BlockStateId id = ids[round++ & 1];
    for (const IVec3& p : positions) benchmark::DoNotOptimize(world.set_block_state(p.x, p.y, p.z, id));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kChanges));
}
BENCHMARK(BM_BareWorldSwaps)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loam
