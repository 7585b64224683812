// A 32 x 32 lake of flowing water on stone, cut off from its source, draining into a 3 x 3 pit two
// blocks deep in its middle, ticked through the simulation until no fluid tick is left. The figure
// is the time per fluid tick, first with the test world's queue handling included, then counting only
// the time inside the simulation's calls.
#include <benchmark/benchmark.h>

#include "testing/fluid_grid.h"
#include "world/fluid_sim.h"

namespace {

using namespace loam;

constexpr std::int32_t kSide = 32;

testing::FluidGrid lake() {
  testing::FluidGrid grid({-2, -3, -2}, {kSide + 1, 3, kSide + 1}, FluidCell::empty());
  grid.fill({-2, -3, -2}, {kSide + 1, 0, kSide + 1}, FluidCell::full());
  // A stone rim holds the lake in.
  grid.fill({-1, 1, -1}, {kSide, 1, kSide}, FluidCell::full());
  const FluidState flowing{FluidState::Fluid::Water, false, false, 7};
  grid.fill({0, 1, 0}, {kSide - 1, 1, kSide - 1}, FluidCell::of_fluid(flowing));
  grid.fill({15, -1, 15}, {17, 0, 17}, FluidCell::empty());
  grid.record = false;
  for (std::int32_t x = 0; x < kSide; ++x)
    for (std::int32_t z = 0; z < kSide; ++z) grid.schedule_fluid_tick({x, 1, z}, flowing, 5);
  return grid;
}

void BM_LakeDrainsIntoPit(benchmark::State& state) {
  std::uint64_t ticks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    testing::FluidGrid grid = lake();
    state.ResumeTiming();
    grid.run_until_still(100000);
    benchmark::DoNotOptimize(grid.pending());
    ticks += grid.runs;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(ticks));
  state.counters["fluid_ticks_per_run"] =
      benchmark::Counter(static_cast<double>(ticks) / static_cast<double>(state.iterations()));
  // Printed with an SI prefix: "2.1u" is 2.1 microseconds per fluid tick.
  state.counters["seconds_per_fluid_tick"] =
      benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LakeDrainsIntoPit)->Unit(benchmark::kMillisecond);

// The same drain with only the time inside the simulation's calls counted: the cell reads, the
// spread planning and the test world's writes, without the queue walk between ticks.
void BM_LakeDrainsIntoPitSimulationOnly(benchmark::State& state) {
  std::uint64_t ticks = 0;
  for (auto _ : state) {
    testing::FluidGrid grid = lake();
    grid.time_runs = true;
    grid.run_until_still(100000);
    ticks += grid.runs;
    state.SetIterationTime(std::chrono::duration<double>(grid.run_time).count());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(ticks));
  state.counters["seconds_per_fluid_tick"] =
      benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LakeDrainsIntoPitSimulationOnly)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
