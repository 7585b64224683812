// The game's side of fluids: a 32 x 32 lake of flowing water on stone, cut off from its source,
// draining into a 3 x 3 pit two blocks deep in its middle, ticked through the game's fluid phase
// (the fluid cells, the writes through the block-change pipeline and its cascade, the one fluid
// queue) until no fluid tick is left. Beside it, `fluid_cell_at` over every block of the lake's
// layers against `full_chunk_block_at` of the same positions, with the heap allocations it makes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "counting_allocator.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/fluids/fluid_cells.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/fluid_tick_phase.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

constexpr std::int32_t kSide = 32;
constexpr std::int32_t kLow = 8;  // lake corner; the lake's layer is y 4
constexpr std::int32_t kLakeY = 4;

LoadedGame lake() {
  testing::WorldSpec spec;
  spec.min_chunk = {0, 0};
  spec.max_chunk = {2, 2};
  spec.min_y = 0;
  spec.max_y = 16;
  testing::WorldFixture fixture(spec);
  fixture.fill({0, 0, 0}, {47, kLakeY, 47}, "voxelmoor:stone");
  const BlockState flowing{"voxelmoor:water", {{"level", "1"}}};
  fixture.fill({kLow, kLakeY, kLow}, {kLow + kSide - 1, kLakeY, kLow + kSide - 1}, flowing);
  const std::int32_t pit = kLow + kSide / 2 - 1;
  fixture.fill({pit, kLakeY - 2, pit}, {pit + 2, kLakeY - 1, pit + 2}, "voxelmoor:air");
  PlayerPlacement placement;
  placement.x = 0.5f;
  placement.y = 12.0f;
  placement.z = 0.5f;
  LoadedGame game = *LoadedGame::create(std::move(fixture.world()), {}, spec.min_y, spec.max_y, placement);
  const FluidState water{FluidState::Fluid::Water, false, false, 7};
  for (std::int32_t x = kLow; x < kLow + kSide; ++x)
    for (std::int32_t z = kLow; z < kLow + kSide; ++z)
      fluid_ticks::schedule_fluid_tick(TickSchedule(game), {x, kLakeY, z}, water, 5);
  return game;
}

// Runs fluid phases until the queue is empty; the number of fluid ticks run.
std::uint64_t drain(LoadedGame& game) {
  std::uint64_t ran = 0;
  auto& queue = game.scheduled.queues.fluid.queue;
  for (int tick = 0; tick < 10'000 && !queue.empty(); ++tick) {
    const TickClock now = static_cast<TickClock>(game.driver.ticks_completed) + 1;
    for (auto it = queue.begin(); it != queue.end() && it->first.due <= now; ++it) ++ran;
    game.driver.in_tick = 1;
    fluid_ticks::run_fluid_ticks(game);
    game.driver.in_tick = 0;
    ++game.driver.ticks_completed;
  }
  return ran;
}

void BM_GameLakeDrainsIntoPit(benchmark::State& state) {
  std::uint64_t ticks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LoadedGame game = lake();
    state.ResumeTiming();
    ticks += drain(game);
    benchmark::DoNotOptimize(game.scheduled.queues.fluid.queue.size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(ticks));
  state.counters["fluid_ticks_per_run"] =
      benchmark::Counter(static_cast<double>(ticks) / static_cast<double>(state.iterations()));
  // Printed with an SI prefix: "2.1u" is 2.1 microseconds per fluid tick.
  state.counters["seconds_per_fluid_tick"] =
      benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GameLakeDrainsIntoPit)->Unit(benchmark::kMillisecond);

std::vector<IVec3> lake_positions() {
  std::vector<IVec3> out;
  for (std::int32_t y = kLakeY - 2; y <= kLakeY + 1; ++y)
    for (std::int32_t x = kLow - 1; x <= kLow + kSide; ++x)
      for (std::int32_t z = kLow - 1; z <= kLow + kSide; ++z) out.push_back({x, y, z});
  return out;
}

void BM_FluidCellAt(benchmark::State& state) {
  const LoadedGame game = lake();
  const std::vector<IVec3> positions = lake_positions();
  // The game classifies each state the first time it is asked for and keeps the cell; counted are the
  // calls after that.
  for (const IVec3& p : positions)
    benchmark::DoNotOptimize(fluid_cells::cell_at(BlockReads(game), game.rule_caches.fluid_cell_forms, p));
  std::int64_t allocations = 0;
  for (auto _ : state) {
    const std::int64_t before = bench::allocations.load();
    for (const IVec3& p : positions)
      benchmark::DoNotOptimize(fluid_cells::cell_at(BlockReads(game), game.rule_caches.fluid_cell_forms, p));
    allocations += bench::allocations.load() - before;
  }
  const double calls = static_cast<double>(positions.size()) * static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(calls));
  state.counters["allocations_per_call"] = benchmark::Counter(static_cast<double>(allocations) / calls);
}
BENCHMARK(BM_FluidCellAt);

// The baseline: the state lookup alone that every cell starts from.
void BM_FullChunkBlockAt(benchmark::State& state) {
  const LoadedGame game = lake();
  const std::vector<IVec3> positions = lake_positions();
  for (auto _ : state) {
    for (const IVec3& p : positions) benchmark::DoNotOptimize(BlockReads(game).full_chunk_block_at(p));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(positions.size()) * state.iterations());
}
BENCHMARK(BM_FullChunkBlockAt);

}  // namespace
}  // namespace loam
