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

#include "render/chunks/fluid_mesh.h"
#include "render/chunks/preview.h"
#include "render/chunks/preview_snapshot.h"
#include "render/world/terrain_cache.h"
#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/temp_dir.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;

std::string cube(std::string_view texture, bool tinted = false) {
  std::string faces;
  for (const char* face : {"down", "up", "north", "south", "west", "east"}) {
    faces += fmt::format(R"({}"{}":{{"texture":"#all","cullface":"{}"{}}})", faces.empty() ? "" : ",", face, face,
                         tinted ? R"(,"tintindex":0)" : "");
  }
  return fmt::format(R"({{"textures":{{"all":"{}"}},"elements":[{{"from":[0,0,0],"to":[16,16,16],"faces":{{{}}}}}]}})",
                     texture, faces);
}

std::string cross(std::string_view texture, bool tinted) {
  const std::string tint = tinted ? R"(,"tintindex":0)" : "";
  return fmt::format(
      R"({{"textures":{{"all":"{0}"}},"elements":[)"
      R"({{"from":[0.8,0,8],"to":[15.2,16,8],"faces":{{"north":{{"texture":"#all"{1}}},"south":{{"texture":"#all"{1}}}}}}},)"
      R"({{"from":[8,0,0.8],"to":[8,16,15.2],"faces":{{"west":{{"texture":"#all"{1}}},"east":{{"texture":"#all"{1}}}}}}}]}})",
      texture, tint);
}

// Render distance 12: 25 x 25 chunks around the player.
constexpr std::int32_t kSide = 25;

struct Bench {
  testing::TempDir dir;
  std::optional<GameResources> resources;
  std::unique_ptr<testing::WorldFixture> fixture;
  // Used in place: a copied state would copy its materials, whose mesh index then gets rebuilt.
  MeshWorkerState primed;
};

std::uint32_t mix(std::int32_t x, std::int32_t z) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(z) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 13);
}

Bench& bench() {
  static std::unique_ptr<Bench> built;
  if (built) return *built;
  built = std::make_unique<Bench>();
  Bench& b = *built;
  testing::GameFolderBuilder game;
  const auto block_model = [&](std::string_view name, const std::string& model) {
    game.client_entry(fmt::format("assets/voxelmoor/blockstates/{}.json", name),
                      fmt::format(R"({{"variants":{{"":{{"model":"voxelmoor:block/{}"}}}}}})", name))
        .client_entry(fmt::format("assets/voxelmoor/models/block/{}.json", name), model);
  };
  for (const char* name : {"stone", "deepslate", "coal_ore", "iron_ore", "dirt", "sand", "gravel", "oak_log"})
    block_model(name, cube(fmt::format("block/{}", name)));
  block_model("grass_block", cube("block/grass_block", true));
  block_model("oak_leaves", cube("block/oak_leaves", true));
  block_model("short_grass", cross("block/short_grass", true));
  block_model("poppy", cross("block/poppy", false));
  block_model("kelp", cross("block/kelp", false));
  block_model("seagrass", cross("block/seagrass", false));
  std::vector<std::uint8_t> cutout(16 * 16 * 4, 180);
  for (std::size_t i = 3; i < cutout.size(); i += 8) cutout[i] = 0;
  for (const char* name : {"stone", "deepslate", "coal_ore", "iron_ore", "dirt", "sand", "gravel", "oak_log",
                           "grass_block", "lava_still", "lava_flow"})
    game.client_entry(fmt::format("assets/voxelmoor/textures/block/{}.png", name),
                      testing::solid_png(16, 16, {120, 110, 100, 255}));
  for (const char* name : {"oak_leaves", "short_grass", "poppy", "kelp", "seagrass"})
    game.client_entry(fmt::format("assets/voxelmoor/textures/block/{}.png", name), testing::encode_png(16, 16, cutout));
  for (const char* name : {"water_still", "water_flow", "water_overlay"})
    game.client_entry(fmt::format("assets/voxelmoor/textures/block/{}.png", name),
                      testing::solid_png(16, 16, {40, 60, 200, 160}));
  const std::pair<const char*, std::uint32_t> biomes[] = {
      {"plains", 0x9BBB5A}, {"forest", 0x79C05A}, {"river", 0x8EB971}};
  for (const auto& [name, grass] : biomes)
    game.client_entry(fmt::format("data/voxelmoor/worldgen/biome/{}.json", name),
                      fmt::format(R"({{"temperature":0.8,"downfall":0.4,"effects":{{"grass_color":{},)"
                                  R"("foliage_color":{},"water_color":{}}}}})",
                                  grass, 0x59AE30, 0x3F76E4));
  auto opened = GameResources::open(GameFolder{game.write(b.dir / "game")});
  if (!opened) fmt::print(stderr, "{}\n", opened.error().to_string());
  b.resources = std::move(*opened);

  b.fixture = std::make_unique<testing::WorldFixture>(testing::WorldSpec{
      .min_chunk = {0, 0}, .max_chunk = {kSide - 1, kSide - 1}, .min_y = -64, .max_y = 320, .block_light = 0});
  testing::WorldFixture& f = *b.fixture;
  const NameId plains = f.world().intern_name("voxelmoor:plains");
  const NameId forest = f.world().intern_name("voxelmoor:forest");
  const NameId river = f.world().intern_name("voxelmoor:river");
  const BlockState water = block("voxelmoor:water", {{"level", "0"}});
  const BlockState lava = block("voxelmoor:lava", {{"level", "0"}});
  for (std::int32_t x = 0; x < kSide * 16; ++x) {
    for (std::int32_t z = 0; z < kSide * 16; ++z) {
      const std::uint32_t r = mix(x, z);
      const bool lake = z % 128 >= 56 && z % 128 < 72;
      const std::int32_t top = lake ? 58 : 64 + static_cast<std::int32_t>(r % 4);
      f.fill({x, -64, z}, {x, -1, z}, "voxelmoor:deepslate");
      f.fill({x, 0, z}, {x, top - 4, z}, "voxelmoor:stone");
      if (r % 13 == 0) f.set({x, 10 + static_cast<std::int32_t>(r % 40), z}, "voxelmoor:coal_ore");
      if (r % 17 == 0) f.set({x, -20 + static_cast<std::int32_t>(r % 30), z}, "voxelmoor:iron_ore");
      if (x % 128 >= 40 && x % 128 < 60 && z % 128 >= 20 && z % 128 < 40)
        f.fill({x, 20, z}, {x, 30, z}, "voxelmoor:cave_air");
      if (x % 128 >= 80 && x % 128 < 90 && z % 128 >= 90 && z % 128 < 100) f.fill({x, -50, z}, {x, -48, z}, lava);
      if (lake) {
        f.fill({x, top - 3, z}, {x, top, z}, r % 2 ? "voxelmoor:sand" : "voxelmoor:gravel");
        f.fill({x, top + 1, z}, {x, 62, z}, water);
        if (r % 5 == 0) f.set({x, top + 1, z}, block(r % 10 == 0 ? "voxelmoor:kelp" : "voxelmoor:seagrass"));
        continue;
      }
      f.fill({x, top - 3, z}, {x, top - 1, z}, "voxelmoor:dirt");
      f.set({x, top, z}, "voxelmoor:grass_block");
      if (r % 7 == 0) f.set({x, top + 1, z}, "voxelmoor:short_grass");
      if (r % 29 == 0) f.set({x, top + 1, z}, "voxelmoor:poppy");
      if (r % 97 == 0 && x > 2 && x < kSide * 16 - 3 && z > 2 && z < kSide * 16 - 3) {
        f.fill({x - 2, top + 4, z - 2}, {x + 2, top + 6, z + 2}, "voxelmoor:oak_leaves");
        f.fill({x, top + 1, z}, {x, top + 5, z}, "voxelmoor:oak_log");
      }
    }
  }
  for (std::int32_t cx = 0; cx < kSide; ++cx) {
    for (std::int32_t cz = 0; cz < kSide; ++cz) {
      const NameId biome = cz % 8 == 3 || cz % 8 == 4 ? river : cx % 8 < 4 ? plains : forest;
      for (std::int8_t sy = -4; sy < 20; ++sy) {
        Section& section = f.section({cx, cz}, sy);
        section.biomes = SharedArray<NameId, kSectionBiomeCells>::uniform(biome);
        if (sy >= 6) section.states = SharedArray<BlockStateId, kSectionBlocks>();  // sky sections hold light only
      }
    }
  }
  f.sky_lit_from(70);
  auto first = preview::mesh_worker_step(b.primed, f.world(), *b.resources, {0, 0, 0}, 4096, 2, nullptr);
  if (!first) fmt::print(stderr, "{}\n", first.error().to_string());
  return b;
}

void BM_StepIdenticalSnapshot(benchmark::State& state) {
  Bench& b = bench();
  MeshWorkerState& worker = b.primed;
  for (auto _ : state) {
    auto mesh = preview::mesh_worker_step(worker, b.fixture->world(), *b.resources, {0, 0, 0}, 4096, 2, nullptr);
    if (!mesh) {
      state.SkipWithError(mesh.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(mesh->meshes.size());
  }
}
BENCHMARK(BM_StepIdenticalSnapshot)->Unit(benchmark::kMicrosecond);

// The least any change detection must do: visit every chunk and compare its handle.
void BM_BareHandleWalk(benchmark::State& state) {
  Bench& b = bench();
  const std::map<ChunkPos, Shared<Chunk>> seen = b.fixture->world().chunks;
  for (auto _ : state) {
    std::size_t same = 0;
    auto it = seen.begin();
    for (const auto& [pos, chunk] : b.fixture->world().chunks) same += Shared<Chunk>::same(chunk, (it++)->second);
    benchmark::DoNotOptimize(same);
  }
}
BENCHMARK(BM_BareHandleWalk)->Unit(benchmark::kMicrosecond);

const IVec3 kEdit{12 * 16 + 8, 30, 12 * 16 + 8};

void BM_StepOneEdit(benchmark::State& state) {
  Bench& b = bench();
  MeshWorkerState& worker = b.primed;
  bool flip = false;
  for (auto _ : state) {
    b.fixture->set(kEdit, (flip = !flip) ? "voxelmoor:deepslate" : "voxelmoor:stone");
    auto mesh = preview::mesh_worker_step(worker, b.fixture->world(), *b.resources, {0, 0, 0}, 4096, 2, nullptr);
    if (!mesh) {
      state.SkipWithError(mesh.error().to_string().c_str());
      return;
    }
  }
}
BENCHMARK(BM_StepOneEdit)->Unit(benchmark::kMillisecond);

void BM_MeshOneChunk(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    auto lists = fluid_mesh::mesh_chunk_blocks_and_fluids(b.fixture->world(), *b.primed.materials, {12, 12}, {0, 0, 0},
                                                          2, nullptr);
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
      for (std::size_t i = 0; i < 256 * 16 && made < kWaterQuads; ++i, ++made) {
        TranslucentQuad quad;
        quad.centre = {static_cast<float>(cx * 16 + static_cast<std::int32_t>(i % 16)), 62.9f,
                       static_cast<float>(i / 16)};
        quads.push_back(quad);
      }
      out.meshes.emplace(ChunkPos{cx, 0}, Shared<ChunkMesh>::make(ChunkMesh{
                                              make_shared_value<std::vector<ChunkVertex>>(),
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
    auto order = terrain_cache::sort_translucent(mesh, {x += 0.5f, 70, 8}, std::uint64_t{1} << 31);
    if (!order) {
      state.SkipWithError(order.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(order->vertices.data());
  }
}
BENCHMARK(BM_TranslucentRebuild)->Unit(benchmark::kMillisecond);

void BM_BareStableSortAndCopy(benchmark::State& state) {
  std::vector<TranslucentQuad> quads;
  for (const auto& [pos, chunk] : ocean().meshes)
    quads.insert(quads.end(), chunk->translucent->begin(), chunk->translucent->end());
  std::vector<ChunkVertex> flat;
  for (const TranslucentQuad& quad : quads) flat.insert(flat.end(), quad.vertices.begin(), quad.vertices.end());
  std::vector<ChunkVertex> out(flat.size());
  float x = 0;
  for (auto _ : state) {
    x += 0.5f;
    std::vector<std::pair<float, std::uint32_t>> keyed(quads.size());
    for (std::size_t i = 0; i < quads.size(); ++i) {
      const float dx = quads[i].centre[0] - x;
      keyed[i] = {dx * dx, static_cast<std::uint32_t>(i)};
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::memcpy(static_cast<void*>(out.data()), flat.data(), flat.size() * sizeof(ChunkVertex));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_BareStableSortAndCopy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loam
