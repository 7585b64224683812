// The light engine after block changes: block-light relighting of one placed torch beside a bare
// gather of the same diamond of cells, the dark shortcut and a cluster of requests; the sky-light
// column heights of a whole chunk beside a bare read of its block ids; and one sky-light job that
// removes a roof, with the cost of polling the tracker while such a job runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>

#include "platform/testing/system.h"
#include "testing/world_fixture.h"
#include "world/light_block.h"
#include "world/light_sky_column.h"
#include "world/light_sky_job.h"
#include "world/light_sky_tracker.h"

namespace loam {
namespace {

using testing::block;
using testing::WorldFixture;
using testing::WorldSpec;

const LightHeightRange kRange = *LightHeightRange::make(-64, 320);
constexpr std::int32_t kSurface = 64;  // the first air block above the stone

// 5x5 full, lit chunks: stone up to y 63, air above, a few glowstone blocks on the surface, with the
// block light they give already stored.
const LoadedWorld& terrain() {
  static const LoadedWorld world = [] {
    WorldSpec spec;
    spec.min_chunk = {-2, -2};
    spec.max_chunk = {2, 2};
    WorldFixture f(spec);
    const auto stone = SharedArray<BlockStateId, kSectionBlocks>::uniform(f.id("voxelmoor:stone"));
    for (std::int32_t cx = -2; cx <= 2; ++cx) {
      for (std::int32_t cz = -2; cz <= 2; ++cz) {
        for (std::int8_t sy = -4; sy < 4; ++sy) f.section({cx, cz}, sy).states = stone;
      }
    }
    f.sky_lit_from(kSurface);
    f.fill({-3, 20, -3}, {3, 24, 3}, "voxelmoor:air");  // an unlit cave
    std::vector<BlockLightRequest> emitters;
    for (const IVec3 p : {IVec3{-20, kSurface, -18}, IVec3{17, kSurface, 22}, IVec3{-25, kSurface, 25}}) {
      f.set(p, "voxelmoor:glowstone");
      emitters.push_back({p.x, p.y, p.z, false, 14});
    }
    for (const BlockLightRequest& r : emitters) block_light::relight_in_range(f.world(), std::span(&r, 1), kRange);
    return f.world();
  }();
  return world;
}

void BM_RelightPlacedTorch(benchmark::State& state) {
  LoadedWorld world = terrain();
  const BlockStateId torch = world.intern_state(block("voxelmoor:torch"));
  world.set_block_state(0, kSurface, 0, torch);
  const LoadedWorld placed = world;
  const auto kind =
      *block_light::change_kind(world.state(0), world.traits(0), *world.state(torch), world.traits(torch));
  const BlockLightRequest request{0, kSurface, 0, kind.dark, kind.radius};
  for (auto _ : state) {
    state.PauseTiming();
    world = placed;
    state.ResumeTiming();
    benchmark::DoNotOptimize(block_light::relight_in_range(world, std::span(&request, 1), kRange));
  }
}
BENCHMARK(BM_RelightPlacedTorch)->Unit(benchmark::kMicrosecond);

// The baseline: the block id and the stored level of every cell of the same radius-14 diamond.
void BM_GatherDiamond(benchmark::State& state) {
  const LoadedWorld& world = terrain();
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (int dx = -14; dx <= 14; ++dx) {
      for (int dy = -14; dy <= 14; ++dy) {
        for (int dz = -14; dz <= 14; ++dz) {
          if (std::abs(dx) + std::abs(dy) + std::abs(dz) > 14) continue;
          sum += world.block_state_at(dx, kSurface + dy, dz).value_or(0);
          sum += world.light_at(dx, kSurface + dy, dz, 0).value_or(0);
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 4089);
}
BENCHMARK(BM_GatherDiamond)->Unit(benchmark::kMicrosecond);

// Stone set in the unlit cave: no light nearby, so nothing is read beyond seven levels.
void BM_RelightDarkShortcut(benchmark::State& state) {
  LoadedWorld world = terrain();
  const BlockStateId stone = *world.block_states.find(block("voxelmoor:stone"));
  world.set_block_state(0, 22, 0, stone);
  const auto kind =
      *block_light::change_kind(world.state(0), world.traits(0), *world.state(stone), world.traits(stone));
  const BlockLightRequest request{0, 22, 0, kind.dark, kind.radius};
  for (auto _ : state) {
    benchmark::DoNotOptimize(block_light::relight_in_range(world, std::span(&request, 1), kRange));
  }
}
BENCHMARK(BM_RelightDarkShortcut)->Unit(benchmark::kNanosecond);

// 16 torches placed on a 4 x 4 grid two blocks apart, relit as one group; reported per request.
void BM_RelightCluster16(benchmark::State& state) {
  LoadedWorld world = terrain();
  const BlockStateId torch = world.intern_state(block("voxelmoor:torch"));
  std::vector<BlockLightRequest> requests;
  for (int i = 0; i < 16; ++i) {
    const IVec3 p{(i % 4) * 2, kSurface, (i / 4) * 2};
    world.set_block_state(p.x, p.y, p.z, torch);
    requests.push_back({p.x, p.y, p.z, false, 14});
  }
  const LoadedWorld placed = world;
  for (auto _ : state) {
    state.PauseTiming();
    world = placed;
    state.ResumeTiming();
    benchmark::DoNotOptimize(block_light::relight_in_range(world, requests, kRange));
  }
  state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_RelightCluster16)->Unit(benchmark::kMicrosecond);

// One chunk of 24 sections: deepslate and stone with ores, dirt, grass, a few trees, air above.
const LoadedWorld& realistic_chunk() {
  static const LoadedWorld world = [] {
    WorldFixture f;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> ground(60, 68), roll(0, 99);
    const BlockState grass = block("voxelmoor:grass_block", {{"snowy", "false"}});
    const BlockState log = block("voxelmoor:oak_log", {{"axis", "y"}});
    const BlockState leaves =
        block("voxelmoor:oak_leaves", {{"distance", "1"}, {"persistent", "false"}, {"waterlogged", "false"}});
    const BlockState deepslate = block("voxelmoor:deepslate", {{"axis", "y"}});
    for (int x = 0; x < 16; ++x) {
      for (int z = 0; z < 16; ++z) {
        const int top = ground(rng);
        for (int y = -64; y < top; ++y) {
          const int r = roll(rng);
          if (y < 0) {
            f.set({x, y, z}, r < 3 ? block("voxelmoor:deepslate_iron_ore") : deepslate);
          } else if (y < top - 4) {
            f.set({x, y, z}, r < 2 ? "voxelmoor:coal_ore" : r < 3 ? "voxelmoor:iron_ore" : "voxelmoor:stone");
          } else {
            f.set({x, y, z}, "voxelmoor:dirt");
          }
        }
        f.set({x, top, z}, grass);
      }
    }
    for (const auto& [tx, tz] : {std::pair{4, 4}, std::pair{11, 9}}) {
      f.fill({tx - 2, 74, tz - 2}, {tx + 2, 76, tz + 2}, leaves);
      f.fill({tx, 69, tz}, {tx, 75, tz}, log);
    }
    return f.world();
  }();
  return world;
}

void BM_ChunkColumnHeights(benchmark::State& state) {
  const LoadedWorld& world = realistic_chunk();
  for (auto _ : state) {
    ColumnContext context{&world, kRange, true};
    for (int x = 0; x < 16; ++x) {
      for (int z = 0; z < 16; ++z) benchmark::DoNotOptimize(sky_light::compute_column_height(context, x, z));
    }
  }
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_ChunkColumnHeights)->Unit(benchmark::kMicrosecond);

// The baseline: every one of the chunk's 98,304 block ids read once.
void BM_ChunkBareRead(benchmark::State& state) {
  const Chunk& chunk = *realistic_chunk().chunks.at({0, 0});
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (const auto& [sy, section] : chunk.sections) {
      if (!section->states) continue;
      for (const BlockStateId id : *section->states) sum += id;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_ChunkBareRead)->Unit(benchmark::kMicrosecond);

// Open flat terrain, lit, under a 16 x 16 stone roof at y 100 whose shade is already stored.
struct RoofedWorld {
  LoadedWorld world;
  std::vector<DirtyBlockChange> removal;  // the 256 changes that take the roof away
  SkyColumnMap columns;
};

SkyLightResult run_job(SkyLightJob job) {
  auto [sender, receiver] = bounded_channel<SkyLightResult>(1);
  job.sender = std::move(sender);
  sky_light_thread_main(std::move(job));
  return std::move(*receiver.try_recv());
}

const RoofedWorld& roofed_world() {
  static const RoofedWorld roofed = [] {
    const LoadedWorld& open = terrain();
    LoadedWorld world = open;
    const BlockStateId air = 0;
    const BlockStateId stone = *world.block_states.find(block("voxelmoor:stone"));
    std::vector<DirtyBlockChange> placing, removal;
    ChunkSnapshots snapshots = {{{0, 0}, world.chunks.at({0, 0})}};
    for (int x = 0; x < 16; ++x) {
      for (int z = 0; z < 16; ++z) {
        world.set_block_state(x, 100, z, stone);
        placing.push_back({air, x, 100, z, stone});
        removal.push_back({stone, x, 100, z, air});
      }
    }
    SkyLightJob job{{}, placing, Shared<LoadedWorld>::make(world), kRange, snapshots, {}, 0};
    SkyLightResult lit = run_job(std::move(job));
    if (!lit.finished) std::abort();
    return RoofedWorld{std::move(lit.finished->world), std::move(removal), std::move(lit.finished->columns)};
  }();
  return roofed;
}

void BM_SkyJobRemovesRoof(benchmark::State& state) {
  const RoofedWorld& roofed = roofed_world();
  LoadedWorld removed = roofed.world;
  for (const DirtyBlockChange& c : roofed.removal) removed.set_block_state(c.x, c.y, c.z, c.new_state);
  const Shared<LoadedWorld> live = Shared<LoadedWorld>::make(std::move(removed));
  const ChunkSnapshots snapshots = {{{0, 0}, roofed.world.chunks.at({0, 0})}};
  const long rss_before = testing::peak_resident_kib();
  for (auto _ : state) {
    SkyLightJob job{{}, roofed.removal, live, kRange, snapshots, roofed.columns, 1};
    SkyLightResult result = run_job(std::move(job));
    if (!result.finished) state.SkipWithError("the job failed");
    benchmark::DoNotOptimize(result);
  }
  state.counters["peak_rss_MiB"] = static_cast<double>(testing::peak_resident_kib()) / 1024.0;
  state.counters["peak_rss_growth_MiB"] = static_cast<double>(testing::peak_resident_kib() - rss_before) / 1024.0;
}
BENCHMARK(BM_SkyJobRemovesRoof)->Unit(benchmark::kMillisecond);

// A tracker whose job is still running: the tick's poll only looks at the empty channel.
void BM_PollWhileJobRuns(benchmark::State& state) {
  const RoofedWorld& roofed = roofed_world();
  Shared<LoadedWorld> live = Shared<LoadedWorld>::make(roofed.world);
  auto held = std::make_shared<std::vector<SkyLightJob>>();
  SkyLightTracker tracker;
  tracker.enabled = true;
  tracker.starter = [held](SkyLightJob job) {
    held->push_back(std::move(job));
    return std::optional<std::jthread>(std::jthread());
  };
  for (const DirtyBlockChange& c : roofed.removal) {
    tracker.mark_dirty({c.x, c.y, c.z}, c.old_state, c.new_state, live->chunks.at({0, 0}));
  }
  tracker.poll(live, kRange);
  if (!tracker.job_running()) state.SkipWithError("no job started");
  for (auto _ : state) benchmark::DoNotOptimize(tracker.poll(live, kRange));
}
BENCHMARK(BM_PollWhileJobRuns)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace loam
