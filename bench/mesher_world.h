/*
 * Builds the input of the meshing benchmarks in two halves that share no state. One writes block
 * models, textures and biomes into a folder and opens it as resources, with small helpers
 * producing the model JSON. The other places blocks column by column and then sets biomes section
 * by section. Names are the link between them: apart from cave air, a block or biome placed in the
 * world has to have its entries in the folder. Variation comes from a hash of the column position,
 * not a random source, so every run gets the same world.
 */
#pragma once

// The saved-world section mix that the chunk mesher and mesh worker benchmarks share: a game folder
// with the blocks, textures and biomes it uses, and a world of `side` x `side` chunks of 24 sections
// (deepslate and stone with ores, cave air and a lava pocket; dirt and grass with short grass and
// flowers; oak trees; a lake band of water over sand and gravel with kelp and seagrass; plains, forest
// and river biome cells; sky sections without block data), its layout repeating every 128 blocks.

#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "resources/game_resources.h"
#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/world_fixture.h"

namespace loam::bench_mesher {

using testing::block;

// A full 16 x 16 x 16 element whose six faces share one texture. Each face names its own direction
// as its cullface, so a covering neighbour can hide it. The doubled braces are fmt escapes for the
// literal braces of the JSON.
inline std::string cube(std::string_view texture, bool tinted = false) {
  std::string faces;
  for (const char* face : {"down", "up", "north", "south", "west", "east"}) {
    faces += fmt::format(R"({}"{}":{{"texture":"#all","cullface":"{}"{}}})", faces.empty() ? "" : ",", face, face,
                         tinted ? R"(,"tintindex":0)" : "");
  }
  return fmt::format(R"({{"textures":{{"all":"{}"}},"elements":[{{"from":[0,0,0],"to":[16,16,16],"faces":{{{}}}}}]}})",
                     texture, faces);
}

// Two upright planes through the middle of the block, one at z 8 and one at x 8, each with a face
// on both sides. The faces have no cullface, so neighbours do not hide them. The arguments are
// numbered because the tint text goes in four times.
inline std::string cross(std::string_view texture, bool tinted) {
  const std::string tint = tinted ? R"(,"tintindex":0)" : "";
  return fmt::format(
      R"({{"textures":{{"all":"{0}"}},"elements":[)"
      R"({{"from":[0.8,0,8],"to":[15.2,16,8],"faces":{{"north":{{"texture":"#all"{1}}},"south":{{"texture":"#all"{1}}}}}}},)"
      R"({{"from":[8,0,0.8],"to":[8,16,15.2],"faces":{{"west":{{"texture":"#all"{1}}},"east":{{"texture":"#all"{1}}}}}}}]}})",
      texture, tint);
}

// Hashes a column position. The casts to unsigned make the multiplications wrap, where signed ones
// could overflow. Column (0, 0) hashes to 0, so it passes every divisibility test in fill_world
// and gets both ores.
inline std::uint32_t mix(std::int32_t x, std::int32_t z) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(z) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 13);
}

inline Result<GameResources> write_game(const std::filesystem::path& folder) {
  testing::GameFolderBuilder game;
  // Writes a blockstate with a single variant that points to the model of the same name, so the
  // two entries cannot drift apart.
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
  // Index 3 is the alpha byte of the first RGBA pixel, and a step of 8 bytes skips one pixel.
  // Every second pixel becomes fully transparent, 128 of the 256.
  for (std::size_t i = 3; i < cutout.size(); i += 8) cutout[i] = 0;
  for (const char* name : {"stone", "deepslate", "coal_ore", "iron_ore", "dirt", "sand", "gravel", "oak_log",
                           "grass_block", "lava_still", "lava_flow"})
    game.client_entry(fmt::format("assets/voxelmoor/textures/block/{}.png", name),
                      testing::solid_png(16, 16, {120, 110, 100, 255}));
  for (const char* name : {"oak_leaves", "short_grass", "poppy", "kelp", "seagrass"})
    game.client_entry(fmt::format("assets/voxelmoor/textures/block/{}.png", name), testing::encode_png(16, 16, cutout));
  // An alpha of 160 makes the water textures translucent, while the solid blocks and lava above
  // use 255.
  for (const char* name : {"water_still", "water_flow", "water_overlay"})
    game.client_entry(fmt::format("assets/voxelmoor/textures/block/{}.png", name),
                      testing::solid_png(16, 16, {40, 60, 200, 160}));
  const std::pair<const char*, std::uint32_t> biomes[] = {
      {"plains", 0x9BBB5A}, {"forest", 0x79C05A}, {"river", 0x8EB971}};
  // The colours are formatted as decimal integers, since JSON has no hex numbers: 0x9BBB5A is
  // written as 10206042.
  for (const auto& [name, grass] : biomes)
    game.client_entry(fmt::format("data/voxelmoor/worldgen/biome/{}.json", name),
                      fmt::format(R"({{"temperature":0.8,"downfall":0.4,"effects":{{"grass_color":{},)"
                                  R"("foliage_color":{},"water_color":{}}}}})",
                                  grass, 0x59AE30, 0x3F76E4));
  return GameResources::open(GameFolder{game.write(folder)});
}

// Fills the fixture's chunks (0, 0) to (side - 1, side - 1) and lights the sky from y = 70; gives the
// three biome names it used.
inline std::vector<NameId> fill_world(testing::WorldFixture& f, std::int32_t side) {
  const NameId plains = f.world().intern_name("voxelmoor:plains");
  const NameId forest = f.world().intern_name("voxelmoor:forest");
  const NameId river = f.world().intern_name("voxelmoor:river");
  const BlockState water = block("voxelmoor:water", {{"level", "0"}});
  const BlockState lava = block("voxelmoor:lava", {{"level", "0"}});
  for (std::int32_t x = 0; x < side * 16; ++x) {
    for (std::int32_t z = 0; z < side * 16; ++z) {
      const std::uint32_t r = mix(x, z);
      // A band 16 blocks wide that straddles a chunk border: z 56 to 71 is the second half of
      // chunk 3 and the first half of chunk 4. These are the chunks that get the river biome
      // below.
      const bool lake = z % 128 >= 56 && z % 128 < 72;
      const std::int32_t top = lake ? 58 : 64 + static_cast<std::int32_t>(r % 4);
      // Later writes replace earlier ones, so the order matters: base rock, then ores, then the
      // cave, which also clears any ore at y 20 to 30 within it.
      f.fill({x, -64, z}, {x, -1, z}, "voxelmoor:deepslate");
      // Stops four below the top to leave room for the surface layers: with top at 64, stone ends
      // at 60, dirt fills 61 to 63 and grass is at 64.
      f.fill({x, 0, z}, {x, top - 4, z}, "voxelmoor:stone");
      if (r % 13 == 0) f.set({x, 10 + static_cast<std::int32_t>(r % 40), z}, "voxelmoor:coal_ore");
      if (r % 17 == 0) f.set({x, -20 + static_cast<std::int32_t>(r % 30), z}, "voxelmoor:iron_ore");
      if (x % 128 >= 40 && x % 128 < 60 && z % 128 >= 20 && z % 128 < 40)
        f.fill({x, 20, z}, {x, 30, z}, "voxelmoor:cave_air");
      if (x % 128 >= 80 && x % 128 < 90 && z % 128 >= 90 && z % 128 < 100) f.fill({x, -50, z}, {x, -48, z}, lava);
      if (lake) {
        f.fill({x, top - 3, z}, {x, top, z}, r % 2 ? "voxelmoor:sand" : "voxelmoor:gravel");
        f.fill({x, top + 1, z}, {x, 62, z}, water);
        // The plant replaces the lowest water block, at y 59. A hash of 20 gives kelp on gravel,
        // and 15 gives seagrass on sand.
        if (r % 5 == 0) f.set({x, top + 1, z}, block(r % 10 == 0 ? "voxelmoor:kelp" : "voxelmoor:seagrass"));
        continue;
      }
      f.fill({x, top - 3, z}, {x, top - 1, z}, "voxelmoor:dirt");
      f.set({x, top, z}, "voxelmoor:grass_block");
      if (r % 7 == 0) f.set({x, top + 1, z}, "voxelmoor:short_grass");
      // Comes after the short grass, so a hash divisible by both 7 and 29, such as 203, ends up
      // with the poppy.
      if (r % 29 == 0) f.set({x, top + 1, z}, "voxelmoor:poppy");
      // The margin keeps the canopy, which reaches two blocks to each side, inside the filled
      // chunks.
      if (r % 97 == 0 && x > 2 && x < side * 16 - 3 && z > 2 && z < side * 16 - 3) {
        f.fill({x - 2, top + 4, z - 2}, {x + 2, top + 6, z + 2}, "voxelmoor:oak_leaves");
        // The trunk goes in after the leaves and replaces the middle of their lower two layers;
        // the third layer stays as a cap. In the other order the leaves would cut off the top of
        // the trunk.
        f.fill({x, top + 1, z}, {x, top + 5, z}, "voxelmoor:oak_log");
      }
    }
  }
  for (std::int32_t cx = 0; cx < side; ++cx) {
    for (std::int32_t cz = 0; cz < side; ++cz) {
      const NameId biome = cz % 8 == 3 || cz % 8 == 4 ? river : cx % 8 < 4 ? plains : forest;
      for (std::int8_t sy = -4; sy < 20; ++sy) {
        Section& section = f.section({cx, cz}, sy);
        section.biomes = SharedArray<NameId, kSectionBiomeCells>::uniform(biome);
        // Section 6 starts at y 96, and the highest block placed above is a canopy top at 67 + 6 =
        // 73, so clearing the states here removes no blocks.
        if (sy >= 6) section.states = SharedArray<BlockStateId, kSectionBlocks>();  // sky sections hold light only
      }
    }
  }
  f.sky_lit_from(70);
  return {plains, forest, river};
}

}  // namespace loam::bench_mesher
