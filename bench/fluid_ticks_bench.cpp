// One tick of the fluid phase with 100,000 due fluid ticks whose chunks are not resident: every one
// is taken out of the queue and put back under its key. Beside it, a bare walk over the same queue.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>

#include "session/game/loaded_game.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

constexpr std::int32_t kParkedTicks = 100'000;

LoadedGame game_with_parked_ticks() {
  testing::WorldSpec spec;
  spec.min_y = 0;
  spec.max_y = 16;
  testing::WorldFixture fixture(spec);
  PlayerPlacement placement;
  placement.x = 0.5f;
  placement.y = 8.0f;
  placement.z = 0.5f;
  LoadedGame game = *LoadedGame::create(std::move(fixture.world()), {}, spec.min_y, spec.max_y, placement);
  const FluidState water{FluidState::Fluid::Water, true, false, 8};
  for (std::int32_t i = 0; i < kParkedTicks; ++i)
    game.schedule_fluid_tick({1024 + i % 1000, 4, 1024 + i / 1000}, water, 0);
  return game;
}

void BM_ParkedFluidTicks(benchmark::State& state) {
  LoadedGame game = game_with_parked_ticks();
  for (auto _ : state) {
    game.driver.in_tick = 1;
    game.run_fluid_ticks();
    game.driver.in_tick = 0;
    ++game.driver.ticks_completed;
  }
  if (game.scheduled.queues.fluid.queue.size() != static_cast<std::size_t>(kParkedTicks))
    state.SkipWithError("lost ticks");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kParkedTicks);
}
BENCHMARK(BM_ParkedFluidTicks)->Unit(benchmark::kMillisecond);

void BM_QueueWalk(benchmark::State& state) {
  const LoadedGame game = game_with_parked_ticks();
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (const auto& [key, payload] : game.scheduled.queues.fluid.queue) sum += payload.position.x + key.order;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kParkedTicks);
}
BENCHMARK(BM_QueueWalk)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loam
