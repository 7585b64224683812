/*
 * Checks biome tint colours in two ways: against values worked out by hand in one chunk with a
 * single light biome cell, and by asking the same questions of two caches that must agree. In the
 * second test one cache has a window opened over a chunk, while the other has only its radius set
 * and serves as the reference. A cache's rows map tells which path answered: it stays empty while
 * the window serves and fills when the maps do.
 */
#include "render/chunks/biome_tint.h"

#include <gtest/gtest.h>

#include <limits>

#include "render/chunks/chunk_mesher.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;

TEST(BiomeTints, BlendRowsAndRules) {
  testing::WorldFixture fixture(testing::WorldSpec{.min_chunk = {0, 0}, .max_chunk = {0, 0}, .min_y = 0, .max_y = 16});
  const NameId dark = fixture.world().intern_name("voxelmoor:dark");
  const NameId light = fixture.world().intern_name("voxelmoor:light");
  // Cells of 4 x 4 x 4 blocks: the cell from x 4, y 0, z 4 is light, the rest dark.
  fixture.section({0, 0}, 0).biomes = SharedArray<NameId, kSectionBiomeCells>::build([&](auto& cells) {
    // The cell index runs x fastest, then z, then y, two bits each: cell (1, 0, 1) is i = 1 + 4 *
    // 1 + 16 * 0 = 5, so one cell of the 64 is light.
    for (std::size_t i = 0; i < cells.size(); ++i)
      cells[i] = ((i & 3) == 1 && ((i >> 2) & 3) == 1 && (i >> 4) == 0) ? light : dark;
  });
  BiomeColorMap colors;
  colors["voxelmoor:dark"] = BiomeColors{0x000000, 0x000000, 0, 0, {}};
  colors["voxelmoor:light"] = BiomeColors{0xFFFFFF, 0x123456, 0, 0, {}};
  TintCaches none;
  EXPECT_EQ(biome_tint::biome_tint_at(fixture.world(), colors, none, {5, 1, 5}, ColorKind::Grass),
            (std::array<float, 3>{1, 1, 1}));
  EXPECT_EQ(biome_tint::biome_tint_at(fixture.world(), colors, none, {5, 1, 5}, ColorKind::Foliage),
            (std::array<float, 3>{0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f}));
  // Radius 1 around (4, 1, 4): four light columns of nine, 4 * 255 / 9 = 113 each channel.
  TintCaches one;
  one.radius = 1;
  EXPECT_EQ(biome_tint::biome_tint_at(fixture.world(), colors, one, {4, 1, 4}, ColorKind::Grass),
            (std::array<float, 3>{113 / 255.0f, 113 / 255.0f, 113 / 255.0f}));
  EXPECT_EQ(one.rows.size(), 3u);
  // Blend 12 is 7.
  EXPECT_EQ(biome_tint::shaded_grass_tint(fixture.world(), colors, {4, 1, 4}, 12),
            biome_tint::shaded_grass_tint(fixture.world(), colors, {4, 1, 4}, 7));
  // White grass comes out as 0.6 in each channel: unlike biome_tint_at, this function's result has
  // a shade multiplied in.
  const auto shaded = biome_tint::shaded_grass_tint(fixture.world(), colors, {5, 1, 5}, 0);
  EXPECT_EQ(shaded, (std::array<float, 3>{0.6f, 0.6f, 0.6f}));

  // The rules, on states of the world's registry.
  for (const BlockState& state :
       {block("voxelmoor:pumpkin_stem", {{"age", "9"}}), block("voxelmoor:redstone_wire", {{"power", "0"}}),
        block("voxelmoor:redstone_wire", {{"power", "+15"}}), block("voxelmoor:birch_leaves"),
        block("voxelmoor:tall_grass", {{"half", "upper"}}), block("voxelmoor:pink_petals")})
    fixture.world().intern_state(state);
  // The index is built after the states are interned, since the lambda below finds each state's id
  // in the registry and uses it to reach into index.states.
  MeshMaterials materials;
  const MeshIndex index = mesh_materials::build_index(fixture.world(), materials);
  // Fresh caches for each call keep one expectation from being answered out of another's entries.
  // The default position lies in the light cell.
  const auto tint = [&](const BlockState& state, std::int32_t t, IVec3 pos = {5, 1, 5}) {
    TintCaches caches;
    return biome_tint::block_tint(index.states[*fixture.world().block_states.find(state)], t, pos, fixture.world(),
                                  colors, caches);
  };
  // 224, 199 and 28 are 7 * 32, 255 - 7 * 8 and 7 * 4: age 9 is coloured as age 7.
  EXPECT_EQ(tint(block("voxelmoor:pumpkin_stem", {{"age", "9"}}), 0),
            (std::array<float, 3>{224 / 255.0f, 199 / 255.0f, 28 / 255.0f}));
  EXPECT_EQ(tint(block("voxelmoor:redstone_wire", {{"power", "0"}}), 0), (std::array<float, 3>{0.3f, 0, 0}));
  const auto full = tint(block("voxelmoor:redstone_wire", {{"power", "+15"}}), 0);
  EXPECT_FLOAT_EQ(full[0], 1.0f);
  EXPECT_FLOAT_EQ(full[1], 0.2f);
  EXPECT_EQ(full[2], 0.0f);
  EXPECT_EQ(tint(block("voxelmoor:birch_leaves"), 1), (std::array<float, 3>{1, 1, 1}));
  EXPECT_EQ(tint(block("voxelmoor:pink_petals"), 1, {1, 1, 1}), (std::array<float, 3>{0, 0, 0}));  // dark grass
  // This position is in a dark cell, so white cannot come from the biome: tint index 0 leaves the
  // block untinted.
  EXPECT_EQ(tint(block("voxelmoor:pink_petals"), 0, {1, 1, 1}), (std::array<float, 3>{1, 1, 1}));
  // The upper half of tall grass at y 4 (a dark cell) takes the light colour below it.
  EXPECT_EQ(tint(block("voxelmoor:tall_grass", {{"half", "upper"}}), 0, {5, 4, 5}), (std::array<float, 3>{1, 1, 1}));
}

TEST(BiomeTints, ChunkWindowAnswersAsTheMapsDo) {
  // Nine chunks of cells in three biomes, and a chunk at the top of the range.
  testing::WorldFixture fixture(
      testing::WorldSpec{.min_chunk = {-1, -1}, .max_chunk = {1, 1}, .min_y = 0, .max_y = 32});
  const std::array<NameId, 3> names{fixture.world().intern_name("voxelmoor:a"),
                                    fixture.world().intern_name("voxelmoor:b"),
                                    fixture.world().intern_name("voxelmoor:c")};
  for (std::int32_t cx = -1; cx <= 1; ++cx)
    for (std::int32_t cz = -1; cz <= 1; ++cz)
      for (std::int8_t sy = 0; sy < 2; ++sy)
        fixture.section({cx, cz}, sy).biomes = SharedArray<NameId, kSectionBiomeCells>::build([&](auto& cells) {
          // i * 7 % 3 equals i % 3, so successive cells change biome. The chunk term is 0 at its
          // least, for chunk (-1, -1), so the cast never wraps a negative sum.
          for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i] = names[(i * 7 + static_cast<std::size_t>(cx * 3 + cz + 4)) % 3];
        });
  BiomeColorMap colors;
  // voxelmoor:c has no entry, so both caches must also agree on cells whose biome lacks colours.
  colors["voxelmoor:a"] = BiomeColors{0x102030, 0x405060, 0x708090, 0xA0B0C0, {}};
  colors["voxelmoor:b"] = BiomeColors{0xFF0000, 0x00FF00, 0x0000FF, 0x123456, {}};
  for (const std::uint8_t radius : {0, 2, 7}) {
    for (const ChunkPos chunk : {ChunkPos{0, 0}, ChunkPos{-1, 1}}) {
      // Without the jitter, a biome cell's four heights share their columns.
      fixture.world().zoom_seed = chunk.x == 0 ? std::optional<std::int64_t>(77) : std::nullopt;
      TintCaches windowed, plain;
      windowed.radius = plain.radius = radius;
      biome_tint::open_tint_window(windowed, chunk);
      // Heights in an order that reuses and replaces the window's layers.
      for (const std::int32_t y : {3, 2, 3, 9, 17, 30, 2, 3}) {
        // A step of 5 shares no factor with 16, so these 52 positions reach each x of the chunk.
        for (std::int32_t i = 0; i < 256; i += 5) {
          const IVec3 pos{16 * chunk.x + i % 16, y, 16 * chunk.z + i / 16};
          for (const ColorKind kind : {ColorKind::Grass, ColorKind::Foliage, ColorKind::DryFoliage, ColorKind::Water})
            ASSERT_EQ(biome_tint::biome_tint_at(fixture.world(), colors, windowed, pos, kind),
                      biome_tint::biome_tint_at(fixture.world(), colors, plain, pos, kind))
                << "radius " << int{radius} << " at " << pos.x << " " << pos.y << " " << pos.z;
        }
      }
      // Equal colours alone would not show this, as the maps give the same answers.
      EXPECT_TRUE(windowed.rows.empty());  // every position fell in the window
    }
  }
  // Outside the window, and where its columns would leave the 32-bit range, the maps answer.
  TintCaches edge;
  edge.radius = 2;
  biome_tint::open_tint_window(edge, {chunk_mesher::kMaxChunkCoordinate, 0});
  TintCaches plain;
  plain.radius = 2;
  // The highest chunk ends at 16 * 134217727 + 15 = 2147483647, the largest 32-bit value, so a
  // blend of radius 2 around this block would need two columns past the range.
  const IVec3 last{std::numeric_limits<std::int32_t>::max(), 1, 3};
  EXPECT_EQ(biome_tint::biome_tint_at(fixture.world(), colors, edge, last, ColorKind::Water),
            biome_tint::biome_tint_at(fixture.world(), colors, plain, last, ColorKind::Water));
  EXPECT_FALSE(edge.rows.empty());
}

}  // namespace
}  // namespace loam
