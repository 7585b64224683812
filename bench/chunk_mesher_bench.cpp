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

#include "render/chunks/fluid_mesh.h"
#include "render/chunks/preview.h"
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

struct Bench {
  testing::TempDir dir;
  std::optional<GameResources> resources;
  std::unique_ptr<testing::WorldFixture> fixture;
  MeshMaterials materials;
  std::size_t sections = 0;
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

  b.fixture = std::make_unique<testing::WorldFixture>(
      testing::WorldSpec{.min_chunk = {0, 0}, .max_chunk = {7, 7}, .min_y = -64, .max_y = 320, .block_light = 0});
  testing::WorldFixture& f = *b.fixture;
  const NameId plains = f.world().intern_name("voxelmoor:plains");
  const NameId forest = f.world().intern_name("voxelmoor:forest");
  const NameId river = f.world().intern_name("voxelmoor:river");
  const BlockState water = block("voxelmoor:water", {{"level", "0"}});
  const BlockState lava = block("voxelmoor:lava", {{"level", "0"}});
  for (std::int32_t x = 0; x < 128; ++x) {
    for (std::int32_t z = 0; z < 128; ++z) {
      const std::uint32_t r = mix(x, z);
      const bool lake = z >= 56 && z < 72;
      const std::int32_t top = lake ? 58 : 64 + static_cast<std::int32_t>(r % 4);
      f.fill({x, -64, z}, {x, -1, z}, "voxelmoor:deepslate");
      f.fill({x, 0, z}, {x, top - 4, z}, "voxelmoor:stone");
      if (r % 13 == 0) f.set({x, 10 + static_cast<std::int32_t>(r % 40), z}, "voxelmoor:coal_ore");
      if (r % 17 == 0) f.set({x, -20 + static_cast<std::int32_t>(r % 30), z}, "voxelmoor:iron_ore");
      if (x >= 40 && x < 60 && z >= 20 && z < 40) f.fill({x, 20, z}, {x, 30, z}, "voxelmoor:cave_air");
      if (x >= 80 && x < 90 && z >= 90 && z < 100) f.fill({x, -50, z}, {x, -48, z}, lava);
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
      if (r % 97 == 0 && x > 2 && x < 125 && z > 2 && z < 125) {
        f.fill({x - 2, top + 4, z - 2}, {x + 2, top + 6, z + 2}, "voxelmoor:oak_leaves");
        f.fill({x, top + 1, z}, {x, top + 5, z}, "voxelmoor:oak_log");
      }
    }
  }
  for (std::int32_t cx = 0; cx < 8; ++cx) {
    for (std::int32_t cz = 0; cz < 8; ++cz) {
      const NameId biome = cz == 3 || cz == 4 ? river : cx < 4 ? plains : forest;
      for (std::int8_t sy = -4; sy < 20; ++sy) {
        Section& section = f.section({cx, cz}, sy);
        section.biomes = SharedArray<NameId, kSectionBiomeCells>::uniform(biome);
        if (sy >= 6) section.states = SharedArray<BlockStateId, kSectionBlocks>();  // sky sections hold light only
      }
    }
  }
  f.sky_lit_from(70);
  std::set<BlockStateId> states;
  for (BlockStateId id = 0; id < f.world().block_states.size(); ++id) states.insert(id);
  auto baked = preview::bake_block_models(f.world(), *b.resources, 4096, states, {plains, forest, river}, {});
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
