// The fluid phase of one tick in three shapes. With 100,000 due fluid ticks whose chunks are not
// resident: they wait out of the queue's walk, so the phase should cost what it costs with no fluid
// ticks at all (the baseline beside it). With N due ticks of still water in resident chunks: the
// phase should cost in proportion to N. And a bare walk over a queue of 100,000 ticks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>

#include "session/game/state/loaded_game.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/fluid_tick_phase.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

constexpr std::int32_t kParkedTicks = 100'000;
constexpr FluidState kWaterSource{FluidState::Fluid::Water, true, false, 8};

LoadedGame game_over(testing::WorldFixture& fixture, const testing::WorldSpec& spec) {
  PlayerPlacement placement;
  placement.x = 0.5f;
  placement.y = 8.0f;
  placement.z = 0.5f;
  return *LoadedGame::create(std::move(fixture.world()), {}, spec.min_y, spec.max_y, placement);
}

testing::WorldSpec small_spec() {
  testing::WorldSpec spec;
  spec.min_y = 0;
  spec.max_y = 16;
  return spec;
}

LoadedGame game_without_ticks() {
  const testing::WorldSpec spec = small_spec();
  testing::WorldFixture fixture(spec);
  return game_over(fixture, spec);
}

LoadedGame game_with_parked_ticks() {
  LoadedGame game = game_without_ticks();
  for (std::int32_t i = 0; i < kParkedTicks; ++i)
    fluid_ticks::schedule_fluid_tick(TickSchedule(game), {1024 + i % 1000, 4, 1024 + i / 1000}, kWaterSource, 0);
  return game;
}

void fluid_phase(LoadedGame& game) {
  game.driver.in_tick = 1;
  fluid_ticks::run_fluid_ticks(game);
  game.driver.in_tick = 0;
  ++game.driver.ticks_completed;
}

void BM_NoFluidTicks(benchmark::State& state) {
  LoadedGame game = game_without_ticks();
  for (auto _ : state) fluid_phase(game);
}
BENCHMARK(BM_NoFluidTicks)->Unit(benchmark::kMicrosecond);

void BM_ParkedFluidTicks(benchmark::State& state) {
  LoadedGame game = game_with_parked_ticks();
  fluid_phase(game);  // the first phase finds them waiting; timed are the phases after it
  for (auto _ : state) fluid_phase(game);
  // Every record still waits (parked ticks keep theirs in the duplicate set).
  if (game.scheduled.queues.fluid.payloads.size() != static_cast<std::size_t>(kParkedTicks))
    state.SkipWithError("lost ticks");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kParkedTicks);
}
BENCHMARK(BM_ParkedFluidTicks)->Unit(benchmark::kMicrosecond);

// 8 x 8 chunks with four layers of still water on stone: 65,536 water sources, none of which changes
// when ticked. Each timed phase runs the first N of them, scheduled just before it.
void BM_DueFluidTicks(benchmark::State& state) {
  testing::WorldSpec spec = small_spec();
  spec.max_chunk = {7, 7};
  testing::WorldFixture fixture(spec);
  fixture.fill({0, 0, 0}, {127, 0, 127}, "voxelmoor:stone");
  fixture.fill({0, 1, 0}, {127, 4, 127}, BlockState{"voxelmoor:water", {{"level", "0"}}});
  LoadedGame game = game_over(fixture, spec);
  const auto count = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    for (std::int32_t i = 0; i < count; ++i)
      fluid_ticks::schedule_fluid_tick(TickSchedule(game), {i % 128, 1 + i / 16384, (i / 128) % 128}, kWaterSource, 0);
    state.ResumeTiming();
    fluid_phase(game);
  }
  if (!game.scheduled.queues.fluid.queue.empty()) state.SkipWithError("ticks left");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_DueFluidTicks)->Arg(1'000)->Arg(8'000)->Arg(65'536)->Unit(benchmark::kMicrosecond);

void BM_QueueWalk(benchmark::State& state) {
  LoadedGame game = game_without_ticks();
  for (std::int32_t i = 0; i < kParkedTicks; ++i)
    fluid_ticks::schedule_fluid_tick(TickSchedule(game), {1024 + i % 1000, 4, 1024 + i / 1000}, kWaterSource, 0);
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
