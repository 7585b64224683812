// The mesh worker's step over a 25 x 25-chunk world of the chunk mesher benchmark's section mix,
// each figure beside a baseline of the same run: an identical snapshot against a bare walk of the
// chunk map comparing handles, and one block edit mid-chunk against meshing that one chunk alone. And
// the translucent rebuild of 100,000 water quads against a bare stable sort of (distance, index) pairs
// plus a copy of their vertices.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/mesher_world.h"
#include "render/chunks/chunk_mesher.h"
#include "render/chunks/mesh_materials.h"
#include "render/chunks/world_mesh.h"
#include "render/world/terrain_cache.h"
#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/temp_dir.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

// Render distance 12: 25 x 25 chunks around the player.
constexpr std::int32_t kSide = 25;

// Members are destroyed in reverse order, so dir outlives the resources that were opened from the
// folder inside it.
struct Bench {
  testing::TempDir dir;
  std::optional<GameResources> resources;
  std::unique_ptr<testing::WorldFixture> fixture;
  // Used in place: a copied state would copy its materials, whose mesh index then gets rebuilt.
  MeshWorkerState primed;
};

// Builds the resources, the world and a primed worker state on the first call, and hands out the
// same object after that. Each benchmark calls it before its timing loop, so the setup is not
// timed. All of them share one state: BM_MeshOneChunk reads primed.materials without taking a step
// of its own, so it relies on the step taken here.
Bench& bench() {
  static std::unique_ptr<Bench> built;
  if (built) return *built;
  built = std::make_unique<Bench>();
  Bench& b = *built;
  auto opened = bench_mesher::write_game(b.dir / "game");
  if (!opened) fmt::print(stderr, "{}\n", opened.error().to_string());
  b.resources = std::move(*opened);

  // Chunks 0 to 24 on both axes, and 384 blocks from y -64 up to 320, which makes 24 sections per
  // chunk.
  b.fixture = std::make_unique<testing::WorldFixture>(testing::WorldSpec{
      .min_chunk = {0, 0}, .max_chunk = {kSide - 1, kSide - 1}, .min_y = -64, .max_y = 320, .block_light = 0});
  testing::WorldFixture& f = *b.fixture;
  const std::vector<NameId> biomes = bench_mesher::fill_world(f, kSide);
  // This step starts from an empty worker state and so takes in the whole world. Its arguments
  // match those of the timed steps, so a later step differs from it only by what changed in the
  // world.
  auto first = world_mesh::mesh_worker_step(b.primed, f.world(), *b.resources, {0, 0, 0}, 4096, 2, nullptr);
  if (!first) fmt::print(stderr, "{}\n", first.error().to_string());
  return b;
}

// The world here is the one the state has already seen, since bench() takes a step after filling
// it and BM_StepOneEdit follows each edit with a step. The first iteration therefore finds as
// little to do as the later ones.
void BM_StepIdenticalSnapshot(benchmark::State& state) {
  Bench& b = bench();
  MeshWorkerState& worker = b.primed;
  for (auto _ : state) {
    auto mesh = world_mesh::mesh_worker_step(worker, b.fixture->world(), *b.resources, {0, 0, 0}, 4096, 2, nullptr);
    if (!mesh) {
      // SkipWithError only marks the run as failed and does not leave the loop, so the return has
      // to.
      state.SkipWithError(mesh.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(mesh->meshes->size());
  }
}
BENCHMARK(BM_StepIdenticalSnapshot)->Unit(benchmark::kMicrosecond);

// The least any change detection must do: visit every chunk and compare its handle.
void BM_BareHandleWalk(benchmark::State& state) {
  Bench& b = bench();
  // The copy is made once, outside the timing, and holds handles to the same chunks, so each
  // comparison below finds a match.
  const std::map<ChunkPos, Shared<Chunk>> seen = b.fixture->world().chunks;
  for (auto _ : state) {
    std::size_t same = 0;
    auto it = seen.begin();
    // Both maps hold the same keys in the same order, so one iterator can follow the other without
    // a key lookup or an end check. The sum comes to 25 * 25 = 625.
    for (const auto& [pos, chunk] : b.fixture->world().chunks) same += Shared<Chunk>::same(chunk, (it++)->second);
    benchmark::DoNotOptimize(same);
  }
}
BENCHMARK(BM_BareHandleWalk)->Unit(benchmark::kMicrosecond);

// x and z are 200, which is chunk 12 of 0 to 24 and 8 blocks in from its border, so the edit
// touches no neighbouring chunk. At y 30 it lies within the stone layer.
const IVec3 kEdit{12 * 16 + 8, 30, 12 * 16 + 8};

void BM_StepOneEdit(benchmark::State& state) {
  Bench& b = bench();
  MeshWorkerState& worker = b.primed;
  bool flip = false;
  for (auto _ : state) {
    // The edit is the test world's own work, not the step's.
    state.PauseTiming();
    // The two blocks take turns, deepslate first, so each edit in a run differs from the one
    // before it. Setting the same block again would leave the step nothing to remesh.
    b.fixture->set(kEdit, (flip = !flip) ? "voxelmoor:deepslate" : "voxelmoor:stone");
    state.ResumeTiming();
    auto mesh = world_mesh::mesh_worker_step(worker, b.fixture->world(), *b.resources, {0, 0, 0}, 4096, 2, nullptr);
    if (!mesh) {
      state.SkipWithError(mesh.error().to_string().c_str());
      return;
    }
  }
}
BENCHMARK(BM_StepOneEdit)->Unit(benchmark::kMillisecond);

// Meshes chunk (12, 12), the one that holds kEdit, directly and with no change detection. The gap
// between this and BM_StepOneEdit is what the step adds around the meshing.
void BM_MeshOneChunk(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    auto lists = chunk_mesher::mesh_chunk_blocks_and_fluids(b.fixture->world(), *b.primed.materials, {12, 12},
                                                            {0, 0, 0}, 2, nullptr);
    if (!lists) {
      state.SkipWithError(lists.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(lists->opaque->size());
  }
}
BENCHMARK(BM_MeshOneChunk)->Unit(benchmark::kMillisecond);

constexpr std::size_t kWaterQuads = 100'000;

const WorldMesh& ocean() {
  static const WorldMesh mesh = [] {
    WorldMesh out;
    std::size_t made = 0;
    for (std::int32_t cx = 0; made < kWaterQuads; ++cx) {
      std::vector<TranslucentQuad> quads;
      // A chunk takes up to 4,096 quads, 16 along x by 256 along z, so 100,000 quads fill 24
      // chunks and put the last 1,696 in a 25th.
      for (std::size_t i = 0; i < 256 * 16 && made < kWaterQuads; ++i, ++made) {
        TranslucentQuad quad;
        quad.centre = {static_cast<float>(cx * 16 + static_cast<std::int32_t>(i % 16)), 62.9f,
                       static_cast<float>(i / 16)};
        quads.push_back(quad);
      }
      out.meshes.make_mut().emplace(
          ChunkPos{cx, 0},
          Shared<ChunkMesh>::make(ChunkMesh{make_shared_value<std::vector<ChunkVertex>>(),
                                            make_shared_value<std::vector<TranslucentQuad>>(std::move(quads)),
                                            make_shared_value<std::vector<ChestEntry>>(),
                                            make_shared_value<std::vector<BannerEntry>>()}));
    }
    return out;
  }();
  return mesh;
}

void BM_TranslucentRebuild(benchmark::State& state) {
  const WorldMesh& mesh = ocean();
  float x = 0;
  for (auto _ : state) {
    // The viewpoint moves half a block along x before each call, so the distances change every
    // time and an order from the previous iteration does not fit.
    auto order = terrain_cache::sort_translucent(mesh, {x += 0.5f, 70, 8}, std::uint64_t{1} << 31);
    if (!order) {
      state.SkipWithError(order.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(order->vertices.data());
  }
}
BENCHMARK(BM_TranslucentRebuild)->Unit(benchmark::kMillisecond);

// Flattening the quads and their vertices happens before the loop; only building the keys, the
// sort and one block copy are timed. The copy keeps the original order, so it leaves out the cost
// of gathering vertices in sorted order.
void BM_BareStableSortAndCopy(benchmark::State& state) {
  std::vector<TranslucentQuad> quads;
  for (const auto& [pos, chunk] : *ocean().meshes)
    quads.insert(quads.end(), chunk->translucent->begin(), chunk->translucent->end());
  std::vector<ChunkVertex> flat;
  for (const TranslucentQuad& quad : quads) flat.insert(flat.end(), quad.vertices.begin(), quad.vertices.end());
  std::vector<ChunkVertex> out(flat.size());
  float x = 0;
  for (auto _ : state) {
    x += 0.5f;
    std::vector<std::pair<float, std::uint32_t>> keyed(quads.size());
    for (std::size_t i = 0; i < quads.size(); ++i) {
      // Distance is taken along x alone: with x at 0.5, a quad centred at 10 gets the key 9.5 *
      // 9.5 = 90.25.
      const float dx = quads[i].centre[0] - x;
      keyed[i] = {dx * dx, static_cast<std::uint32_t>(i)};
    }
    // Farthest first. Quads in one column along z share a key, and the stable sort keeps those in
    // index order. The comparison must stay strict, as the sort requires.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::memcpy(static_cast<void*>(out.data()), flat.data(), flat.size() * sizeof(ChunkVertex));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_BareStableSortAndCopy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loam
