/*
 * Times the frame work of a loaded game over a 33x33-chunk world, whole and in parts: a frame of
 * one tick, the tick without the view, the view rebuild alone, and the copying done when a shared
 * world is changed. Every benchmark builds its own game before its timed loop, so no state passes
 * between them. The copy benchmarks intern 5000 extra block states, the frame benchmarks none. The
 * chunk map and registry copies time two parts of the world copy on their own.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "session/game/state/frame_driver.h"
#include "session/game/state/loaded_game.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

constexpr std::int32_t kRadius = 16;  // 33x33 chunks
constexpr std::size_t kInternedStates = 5000;

testing::WorldSpec wide_spec() {
  testing::WorldSpec spec;
  spec.min_chunk = {-kRadius, -kRadius};
  spec.max_chunk = {kRadius, kRadius};
  spec.min_y = -64;
  spec.max_y = 320;
  spec.fill = "voxelmoor:stone";
  return spec;
}

// Each i gives a distinct state, eight variants to a block id: i = 4999 becomes block_624 with
// variant 7.
LoadedGame wide_game(std::size_t extra_states) {
  testing::WorldFixture fixture(wide_spec());
  for (std::size_t i = 0; i < extra_states; ++i) {
    fixture.world().intern_state(
        BlockState{"voxelmoor:block_" + std::to_string(i / 8), {{"variant", std::to_string(i % 8)}}});
  }
  PlayerPlacement placement;
  placement.x = 0.5f;
  placement.y = 100.0f;
  placement.z = 0.5f;
  return *LoadedGame::create(std::move(fixture.world()), {}, -64, 320, placement);
}

// One frame of one tick, phases empty: the driver, the after-tick steps and the view rebuild.
void BM_AdvanceFrameOneTick(benchmark::State& bench) {
  LoadedGame game = wide_game(0);
  for (auto _ : bench) {
    game.advance_frame({0, 50'000'000});
    benchmark::DoNotOptimize(game.published_view().get());
  }
  bench.SetItemsProcessed(bench.iterations());  // items: ticks
}
BENCHMARK(BM_AdvanceFrameOneTick);

// The same frame without the view: what the tick and the after-tick steps cost alone.
void BM_TickWithoutView(benchmark::State& bench) {
  LoadedGame game = wide_game(0);
  for (auto _ : bench) {
    // tick() is called directly here, not through advance_frame, so the loop sets and clears
    // in_tick itself.
    game.driver.in_tick = 1;
    game.tick();
    game.driver.in_tick = 0;
  }
  bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_TickWithoutView);

void BM_RebuildPublishedView(benchmark::State& bench) {
  LoadedGame game = wide_game(0);
  for (auto _ : bench) {
    frame_driver::rebuild_published_view(game);
    benchmark::DoNotOptimize(game.published_view().get());
  }
}
BENCHMARK(BM_RebuildPublishedView);

// Copy-on-write of the world while the client holds a snapshot, against the parts it copies.
void BM_WorldMutWithSnapshotHeld(benchmark::State& bench) {
  LoadedGame game = wide_game(kInternedStates);
  for (auto _ : bench) {
    // This second handle is what makes world_mut() copy. It is taken anew in each pass, since
    // after the copy the game's world is no longer the one the snapshot holds.
    const Shared<LoadedWorld> snapshot = game.world.world;
    benchmark::DoNotOptimize(&game.world_mut());
  }
  bench.counters["states"] = static_cast<double>(game.world.world->block_states.size());
}
BENCHMARK(BM_WorldMutWithSnapshotHeld)->Unit(benchmark::kMicrosecond);

void BM_BareChunkMapCopy(benchmark::State& bench) {
  const LoadedGame game = wide_game(kInternedStates);
  for (auto _ : bench) {
    std::map<ChunkPos, Shared<Chunk>> copy = game.world.world->chunks;
    benchmark::DoNotOptimize(copy.size());
  }
}
BENCHMARK(BM_BareChunkMapCopy)->Unit(benchmark::kMicrosecond);

void BM_BlockStateRegistryCopy(benchmark::State& bench) {
  const LoadedGame game = wide_game(kInternedStates);
  for (auto _ : bench) {
    // The copy dies at the end of each pass, so its destruction is timed too.
    BlockStateRegistry copy = game.world.world->block_states;
    benchmark::DoNotOptimize(copy.size());
  }
}
BENCHMARK(BM_BlockStateRegistryCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace loam
