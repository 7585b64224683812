// Draining 65,536 due ticks spread over 1,089 chunks from the tick store, against popping the same
// ticks from one priority queue.
#include <benchmark/benchmark.h>

#include <queue>
#include <vector>

#include "session/residency/chunk_ticks.h"

namespace loam {
namespace {

// Times two ways of taking the same fixed set of ticks out in order. spread_ticks builds the set
// once per benchmark, outside the loop. Each pass then fills a fresh TickStore or priority queue
// with the clock paused, and only the draining and what follows it is timed.
constexpr std::int32_t kRadius = 16;  // 33 x 33 = 1,089 chunks
constexpr std::size_t kTicks = 65'536;

std::vector<ScheduledTick> spread_ticks() {
  std::vector<ScheduledTick> ticks;
  ticks.reserve(kTicks);
  // The fixed seed gives both benchmarks identical ticks on every run; the unsigned arithmetic
  // wraps at 32 bits.
  std::uint32_t seed = 7;
  for (std::size_t i = 0; i < kTicks; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The remainder 0 to 32 becomes chunk -16 to 16. The first seed, 1025555898, leaves 15, so cx
    // is -1 and x is -16 + 0 = -16.
    const std::int32_t cx = static_cast<std::int32_t>(seed % 33) - kRadius;
    const std::int32_t cz = static_cast<std::int32_t>((seed >> 8) % 33) - kRadius;
    const std::int32_t x = cx * 16 + static_cast<std::int32_t>((seed >> 16) % 16);
    const std::int32_t z = cz * 16 + static_cast<std::int32_t>((seed >> 20) % 16);
    ticks.push_back(ScheduledTick{"voxelmoor:water", static_cast<std::int64_t>(seed % 5), static_cast<std::int64_t>(i),
                                  x, static_cast<std::int32_t>(i / 256), z,
                                  static_cast<std::int32_t>((seed >> 24) % 7) - 3});
  }
  return ticks;
}

// Appends to `chunks` without clearing it, so callers pass an empty vector.
TickStore filled_store(const std::vector<ScheduledTick>& ticks, std::vector<ChunkPos>& chunks) {
  TickStore store;
  for (std::int32_t cx = -kRadius; cx <= kRadius; ++cx) {
    for (std::int32_t cz = -kRadius; cz <= kRadius; ++cz) {
      (void)store.register_container(cx, cz, *ChunkTicks::load(cx, cz, {}));
      (void)store.activate(cx, cz, 0);
      chunks.push_back({cx, cz});
    }
  }
  for (const ScheduledTick& t : ticks) (void)chunk_ticks::add_tick(store, t);
  return store;
}

void BM_DrainDue(benchmark::State& state) {
  const std::vector<ScheduledTick> ticks = spread_ticks();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<ChunkPos> chunks;
    TickStore store = filled_store(ticks, chunks);
    state.ResumeTiming();
    // Time 10 lies past the ticks' times of 0 to 4, and the limit equals their number, so neither
    // holds a tick back.
    DrainResult drained = store.drain_due(chunks, 10, kTicks);
    benchmark::DoNotOptimize(drained.ticks.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kTicks));
}
BENCHMARK(BM_DrainDue)->Unit(benchmark::kMillisecond);

void BM_PriorityQueuePop(benchmark::State& state) {
  const std::vector<ScheduledTick> ticks = spread_ticks();
  // std::priority_queue keeps the greatest element on top, so the swapped arguments bring the
  // earliest tick out first.
  const auto after = [](const ScheduledTick& a, const ScheduledTick& b) { return tick_before(b, a); };
  for (auto _ : state) {
    state.PauseTiming();
    std::priority_queue<ScheduledTick, std::vector<ScheduledTick>, decltype(after)> queue(after, ticks);
    state.ResumeTiming();
    std::vector<ScheduledTick> out;
    out.reserve(kTicks);
    while (!queue.empty()) {
      out.push_back(queue.top());
      queue.pop();
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kTicks));
}
BENCHMARK(BM_PriorityQueuePop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loam
