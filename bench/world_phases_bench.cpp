// The world phases of the tick over 1,089 full chunks: 65,536 due block ticks run through the saved
// ordering (mirror path) against the same ticks merged from the queues, and the random ticks of a
// world whose sections are mostly idle against a bare loop of the same number of generator steps.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "session/game/state/loaded_game.h"
#include "session/game/tick/block_tick_kinds.h"
#include "session/game/tick/block_tick_runner.h"
#include "session/game/tick/random_ticks.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

constexpr std::int32_t kRadius = 16;  // 33 x 33 = 1,089 chunks
constexpr std::size_t kTicks = 65'536;

LoadedGame game_over(testing::WorldFixture& fixture) {
  Result<LoadedGame> game =
      LoadedGame::create(std::move(fixture.world()), {}, fixture.spec().min_y, fixture.spec().max_y, PlayerPlacement{});
  if (!game) std::abort();
  return std::move(*game);
}

testing::WorldSpec square(std::int32_t min_y, std::int32_t max_y) {
  testing::WorldSpec spec;
  spec.min_chunk = {-kRadius, -kRadius};
  spec.max_chunk = {kRadius, kRadius};
  spec.min_y = min_y;
  spec.max_y = max_y;
  spec.margin_sections = false;
  return spec;
}

// Air ticks (their handler only marks the chunk) spread over every chunk, all due at tick 1.
struct DueTicks {
  TickQueues queues;
  std::optional<TickOrdering> ordering;
};

DueTicks due_ticks() {
  DueTicks out{{}, TickOrdering{TickStore{}, 0, {}}};
  TickOrdering& ordering = *out.ordering;
  for (std::int32_t cx = -kRadius; cx <= kRadius; ++cx) {
    for (std::int32_t cz = -kRadius; cz <= kRadius; ++cz) {
      (void)ordering.store.register_container(cx, cz, *ChunkTicks::load(cx, cz, {}));
      (void)ordering.store.activate(cx, cz, 0);
    }
  }
  std::uint32_t seed = 7;
  for (std::size_t i = 0; i < kTicks; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // Chunk by chunk in turn, about 60 distinct cells each.
    const auto chunk = static_cast<std::int32_t>(i % 1089);
    const auto cell = static_cast<std::int32_t>(i / 1089);
    const std::int32_t x = (chunk % 33 - kRadius) * 16 + cell % 16;
    const std::int32_t z = (chunk / 33 - kRadius) * 16 + cell / 16;
    const IVec3 pos{x, 1, z};
    const auto order = static_cast<std::int64_t>(i);
    const std::int32_t priority = static_cast<std::int32_t>((seed >> 24) % 7) - 3;
    const TickKey key{1, priority, order, out.queues.insertion_counter++};
    out.queues.air.queue.emplace(key, VariantTickPayload{pos, 0});
    out.queues.air.payloads.insert(VariantTickPayload{pos, 0});
    (void)chunk_ticks::add_tick(ordering.store, ScheduledTick{"voxelmoor:air", 1, order, x, pos.y, z, priority});
  }
  return out;
}

void run_due(benchmark::State& state, bool mirror) {
  testing::WorldFixture fixture(square(0, 32));
  LoadedGame game = game_over(fixture);
  game.driver.in_tick = 1;
  const DueTicks prepared = due_ticks();
  for (auto _ : state) {
    state.PauseTiming();
    game.scheduled.queues = prepared.queues;
    game.scheduled.block_ordering = mirror ? prepared.ordering : std::nullopt;
    state.ResumeTiming();
    block_tick_runner::run_block_ticks(game);
    if (!game.scheduled.queues.air.queue.empty() || game.scheduled.block_ordering.has_value() != mirror)
      state.SkipWithError("not every tick ran on its path");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kTicks));
}

void BM_BlockTicksMirrorPath(benchmark::State& state) { run_due(state, true); }
void BM_BlockTicksMergePath(benchmark::State& state) { run_due(state, false); }
BENCHMARK(BM_BlockTicksMirrorPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockTicksMergePath)->Unit(benchmark::kMillisecond);

// 24 sections a chunk; one section in 32 holds dry farmland that the default rules leave as it is.
constexpr std::size_t kSections = 33 * 33 * 24;

void BM_RandomTicksMostlyIdle(benchmark::State& state) {
  testing::WorldFixture fixture(square(-64, 320));
  const BlockState farmland{"voxelmoor:farmland", {{"moisture", "0"}}};
  std::size_t n = 0;
  for (std::int32_t cx = -kRadius; cx <= kRadius; ++cx)
    for (std::int32_t cz = -kRadius; cz <= kRadius; ++cz)
      for (std::int32_t sy = -4; sy < 20; ++sy)
        if (n++ % 32 == 0) fixture.set({cx * 16 + 3, sy * 16 + 5, cz * 16 + 7}, farmland);
  LoadedGame game = game_over(fixture);
  random_ticks::run(game);  // builds the index
  if (game.phases.random_ticks.work.size() != kSections) state.SkipWithError("unexpected section count");
  for (auto _ : state) {
    random_ticks::run(game);
    benchmark::DoNotOptimize(game.randoms.random_tick_state);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSections));
}
BENCHMARK(BM_RandomTicksMostlyIdle)->Unit(benchmark::kMicrosecond);

// The draws one tick makes at speed 3, one generator step each.
void BM_BareGeneratorSteps(benchmark::State& state) {
  std::uint32_t lcg = 1;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kSections * 3; ++i) {
      lcg = random_ticks::step(lcg);
      benchmark::DoNotOptimize(lcg);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSections));
}
BENCHMARK(BM_BareGeneratorSteps)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace loam
