// The block and fluid chunk mesher over a saved-world mix of 8 x 8 chunks of 24 sections, baked once:
// deepslate and stone with ores, cave air and a lava pocket; dirt and grass with short grass and
// flowers; oak trees; a lake band of water over sand and gravel with kelp and seagrass; plains, forest
// and river biome cells; light arrays present; sky sections without block data. Meshing all 64 chunks
// on one thread at biome blend 0, 2 and 7 reports non-empty sections and vertices per second; blend 7
// against blend 0 of the same run shows what the row and column caches save.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/mesher_world.h"
#include "render/chunks/chunk_mesher.h"
#include "render/chunks/chunk_upload.h"
#include "render/chunks/mesh_materials.h"
#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/temp_dir.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

struct Bench {
  testing::TempDir dir;
  std::optional<GameResources> resources;
  std::unique_ptr<testing::WorldFixture> fixture;
  MeshMaterials materials;
  std::size_t sections = 0;
};

Bench& bench() {
  static std::unique_ptr<Bench> built;
  if (built) return *built;
  built = std::make_unique<Bench>();
  Bench& b = *built;
  auto opened = bench_mesher::write_game(b.dir / "game");
  if (!opened) fmt::print(stderr, "{}\n", opened.error().to_string());
  b.resources = std::move(*opened);

  b.fixture = std::make_unique<testing::WorldFixture>(
      testing::WorldSpec{.min_chunk = {0, 0}, .max_chunk = {7, 7}, .min_y = -64, .max_y = 320, .block_light = 0});
  testing::WorldFixture& f = *b.fixture;
  const std::vector<NameId> biomes = bench_mesher::fill_world(f, 8);
  std::set<BlockStateId> states;
  for (BlockStateId id = 0; id < f.world().block_states.size(); ++id) states.insert(id);
  auto baked =
      mesh_materials::bake_block_models(f.world(), *b.resources, 4096, states, {biomes.begin(), biomes.end()}, {});
  if (!baked) fmt::print(stderr, "{}\n", baked.error().to_string());
  b.materials = std::move(*baked);
  for (const auto& [pos, chunk] : f.world().chunks)
    for (const auto& [sy, section] : chunk->sections) b.sections += section && section->states ? 1 : 0;
  return b;
}

// FNV-1a over the bytes of every list of every chunk, in chunk order: a vertex or quad that moves by
// one bit, or a list in another order, gives another digest.
struct Digest {
  std::uint64_t value = 0xCBF29CE484222325ull;
  void bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 0x100000001B3ull;
  }
  template <typename T>
  void plain(const T& v) {
    bytes(&v, sizeof v);
  }
};

// The digest of the meshes of the benchmark world at one blend; none when a chunk fails.
std::optional<std::uint64_t> mesh_digest(Bench& b, std::uint8_t blend) {
  Digest d;
  for (std::int32_t cx = 0; cx < 8; ++cx) {
    for (std::int32_t cz = 0; cz < 8; ++cz) {
      auto lists = chunk_mesher::mesh_chunk_blocks_and_fluids(b.fixture->world(), b.materials, {cx, cz}, {0, 0, 0},
                                                              blend, nullptr);
      if (!lists) return std::nullopt;
      d.plain(cx), d.plain(cz);
      d.plain(lists->opaque->size());
      d.bytes(lists->opaque->data(), lists->opaque->size() * sizeof(ChunkVertex));
      d.plain(lists->translucent->size());
      d.bytes(lists->translucent->data(), lists->translucent->size() * sizeof(TranslucentQuad));
      d.plain(lists->chests->size());
      for (const ChestEntry& c : *lists->chests) {
        d.bytes(c.facing.data(), c.facing.size());
        d.plain(c.lid_first), d.plain(c.lid_end), d.plain(c.block), d.plain(c.relative);
      }
      d.plain(lists->banners->size());
      for (const BannerEntry& e : *lists->banners) {
        d.plain(e.flag_first), d.plain(e.flag_end), d.plain(e.block), d.plain(e.pivot), d.plain(e.rest_angle);
      }
    }
  }
  return d.value;
}

// The digests of the meshes as the mesher built them before its rework, by blend: every run checks
// that the faster mesher still builds every vertex and quad the same.
constexpr std::uint64_t expected_digest(std::uint8_t blend) {
  switch (blend) {
    case 0: return 0x2a3ead7ee8f6fc74ull;
    case 2: return 0x2b5a3438f7523d8cull;
    case 7: return 0x2ce83cfcf2bc75c4ull;
    default: return 0;
  }
}

void BM_MeshChunks(benchmark::State& state) {
  Bench& b = bench();
  const auto blend = static_cast<std::uint8_t>(state.range(0));
  const std::optional<std::uint64_t> digest = mesh_digest(b, blend);
  state.SetLabel(digest ? fmt::format("digest {:016x}", *digest) : "no digest");
  if (digest != expected_digest(blend)) {
    state.SkipWithError("the meshes differ from those the mesher built before its rework");
    return;
  }
  std::uint64_t vertices = 0;
  for (auto _ : state) {
    for (std::int32_t cx = 0; cx < 8; ++cx) {
      for (std::int32_t cz = 0; cz < 8; ++cz) {
        auto lists = chunk_mesher::mesh_chunk_blocks_and_fluids(b.fixture->world(), b.materials, {cx, cz}, {0, 0, 0},
                                                                blend, nullptr);
        if (!lists) {
          state.SkipWithError(lists.error().to_string().c_str());
          return;
        }
        vertices += lists->opaque->size() + 6 * lists->translucent->size();
      }
    }
  }
  state.counters["sections_per_s"] =
      benchmark::Counter(static_cast<double>(b.sections), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["vertices_per_s"] = benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeshChunks)->Arg(0)->Arg(2)->Arg(7)->Unit(benchmark::kMillisecond);

// What the mesh threads work out for the renderer beside each mesh (whether it goes up as corners, its
// boxes), over the 64 opaque lists the mesher makes at blend 0.
void upload_lists(benchmark::State& state, bool with_runs) {
  Bench& b = bench();
  const Shared<terrain_alpha::AlphaFloor> floor = with_runs && b.materials.atlas
                                                      ? Shared<terrain_alpha::AlphaFloor>::make(*b.materials.atlas)
                                                      : Shared<terrain_alpha::AlphaFloor>{};
  std::vector<Shared<std::vector<ChunkVertex>>> lists;
  std::uint64_t bytes = 0;
  for (const auto& [pos, chunk] : b.fixture->world().chunks) {
    auto made = chunk_mesher::mesh_chunk_blocks_and_fluids(b.fixture->world(), b.materials, pos, {0, 0, 0}, 0, nullptr);
    if (!made) {
      state.SkipWithError(made.error().to_string().c_str());
      return;
    }
    bytes += made->opaque->size() * sizeof(ChunkVertex);
    lists.push_back(made->opaque);
  }
  std::size_t corners = 0;
  for (auto _ : state) {
    for (const Shared<std::vector<ChunkVertex>>& list : lists) {
      const ChunkUpload upload = chunk_upload::upload_of(list, {}, {}, floor);
      corners += upload.indexed ? list->size() / 6 * 4 : 0;
      benchmark::DoNotOptimize(upload.bounds);
    }
  }
  benchmark::DoNotOptimize(corners);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
void BM_ChunkUpload(benchmark::State& state) { upload_lists(state, false); }
BENCHMARK(BM_ChunkUpload)->Unit(benchmark::kMillisecond);

// The same as the mesh step makes them, with each list's solid runs against the floor of its atlas.
void BM_ChunkUploadWithSolidRuns(benchmark::State& state) { upload_lists(state, true); }
BENCHMARK(BM_ChunkUploadWithSolidRuns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loam
