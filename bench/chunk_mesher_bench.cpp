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

#include "bench/mesher_world.h"
#include "render/chunks/fluid_mesh.h"
#include "render/chunks/preview.h"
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
  auto baked = preview::bake_block_models(f.world(), *b.resources, 4096, states, {biomes.begin(), biomes.end()}, {});
  if (!baked) fmt::print(stderr, "{}\n", baked.error().to_string());
  b.materials = std::move(*baked);
  for (const auto& [pos, chunk] : f.world().chunks)
    for (const auto& [sy, section] : chunk->sections) b.sections += section && section->states ? 1 : 0;
  return b;
}

void BM_MeshChunks(benchmark::State& state) {
  Bench& b = bench();
  const auto blend = static_cast<std::uint8_t>(state.range(0));
  std::uint64_t vertices = 0;
  for (auto _ : state) {
    for (std::int32_t cx = 0; cx < 8; ++cx) {
      for (std::int32_t cz = 0; cz < 8; ++cz) {
        auto lists = fluid_mesh::mesh_chunk_blocks_and_fluids(b.fixture->world(), b.materials, {cx, cz}, {0, 0, 0},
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

}  // namespace
}  // namespace loam
