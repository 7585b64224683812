#include <gtest/gtest.h>

#include <string>

#include "world/loaded.h"

namespace loam {
namespace {

// zoom seed of world seed 42; quart cells below were computed independently from the formulas.
constexpr std::int64_t kZoomSeed42 = -4111196313959201555;

TEST(BiomeZoomSeed, FirstEightDigestBytesLittleEndian) {
  EXPECT_EQ(biome_zoom_seed(0), 8794265229978523055);
  EXPECT_EQ(biome_zoom_seed(1), -6467378160175308932);
  EXPECT_EQ(biome_zoom_seed(-1), 6759447113877070610);
  EXPECT_EQ(biome_zoom_seed(42), kZoomSeed42);
  EXPECT_EQ(LoadedWorld::hashed_seed(42), kZoomSeed42);
  EXPECT_EQ(LoadedWorld::hashed_seed(std::nullopt), std::nullopt);
}

TEST(FuzzyBiomeZoom, ChosenCells) {
  struct Case {
    IVec3 block;
    IVec3 quart;
  };
  const Case cases[] = {
      {{2, 2, 2}, {0, 0, 0}},  // fractions 0: candidates are cells 0..1 on each axis
      {{-1, 5, -1}, {-1, 0, -1}},
      {{100, 64, -37}, {24, 15, -10}},
      {{-1000, -60, 777}, {-251, -16, 194}},
      {{8, 10000, 8}, {2, 2500, 1}},
      {{INT32_MAX, 64, 0}, {536870911, 15, -1}},
      {{INT32_MIN, 64, 0}, {536870911, 15, -1}},  // x - 2 wraps like the game's 32-bit arithmetic
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fuzzy_biome_zoom(kZoomSeed42, c.block.x, c.block.y, c.block.z), c.quart)
        << c.block.x << " " << c.block.y << " " << c.block.z;
  }
}

// Chunk (0, 0) from y -64 to 319 with "plains" everywhere except "peaks" in the top section and a
// marked cell.
LoadedWorld biome_world() {
  LoadedWorld world("voxelmoor:overworld");
  const NameId plains = world.intern_name("voxelmoor:plains");
  const NameId peaks = world.intern_name("voxelmoor:peaks");
  const NameId marked = world.intern_name("voxelmoor:marked");
  Chunk chunk{std::nullopt, {0, 0}, {}, true};
  for (std::int8_t sy = -4; sy < 20; ++sy) {
    Section section;
    section.biomes = SharedArray<NameId, kSectionBiomeCells>::uniform(sy == 19 ? peaks : plains);
    if (sy == 0) section.biomes.make_mut()[Section::biome_index(8, 12, 4)] = marked;
    if (sy == 1) section.biomes.make_mut()[0] = 99;  // not in the registry
    chunk.sections[sy] = Shared<Section>::make(std::move(section));
  }
  chunk.sections[-5] = Shared<Section>::make();  // no biome data
  world.chunks[{0, 0}] = Shared<Chunk>::make(std::move(chunk));
  return world;
}

TEST(BiomeQueries, PlainCellLookup) {
  const LoadedWorld world = biome_world();
  EXPECT_EQ(world.biome_cell_at(9, 13, 7), "voxelmoor:marked");  // same 4x4x4 cell as (8, 12, 4)
  EXPECT_EQ(world.biome_cell_at(12, 13, 7), "voxelmoor:plains");
  EXPECT_EQ(world.biome_cell_at(0, 16, 0), std::nullopt);   // unknown name id
  EXPECT_EQ(world.biome_cell_at(0, -80, 0), std::nullopt);  // section without biomes
  EXPECT_EQ(world.biome_cell_at(0, 400, 0), std::nullopt);
  EXPECT_EQ(world.biome_cell_at(-1, 0, 0), std::nullopt);
}

TEST(BiomeQueries, WithoutZoomSeedOnlyTheUnclampedQueryAnswers) {
  const LoadedWorld world = biome_world();
  EXPECT_EQ(world.biome_at(9, 13, 7, -64, 320), std::nullopt);
  EXPECT_EQ(world.biome_at_unclamped(9, 13, 7), "voxelmoor:marked");
}

TEST(BiomeQueries, ZoomedWithAndWithoutClamp) {
  LoadedWorld world = biome_world();
  world.zoom_seed = kZoomSeed42;
  // (8, 10000, 8) zooms to quart (2, 2500, 1): clamped to the top row 79 it reads the top section.
  EXPECT_EQ(world.biome_at(8, 10000, 8, -64, 320), "voxelmoor:peaks");
  EXPECT_EQ(world.biome_at_unclamped(8, 10000, 8), std::nullopt);
  EXPECT_EQ(world.biome_at(8, 10000, 8, 320, 320), std::nullopt);  // empty height range
  EXPECT_EQ(world.biome_at(8, 10000, 8, 320, -64), std::nullopt);
  // (2, 2, 2) zooms to quart (0, 0, 0).
  EXPECT_EQ(world.biome_at(2, 2, 2, -64, 320), "voxelmoor:plains");
  EXPECT_EQ(world.biome_at_unclamped(2, 2, 2), "voxelmoor:plains");
}

}  // namespace
}  // namespace loam
