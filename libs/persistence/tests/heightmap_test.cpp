/*
 * Packs column heights into long arrays and checks how heightmap::decode unpacks them for given
 * height bounds. A map with the wrong type or length is left absent without an error, while bad
 * bounds and duplicate fields fail the whole decode. The stored numbers count up from the lower
 * bound, and top_y turns them into the highest block's y.
 */
#include "persistence/heightmap.h"

#include <gtest/gtest.h>

#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::Compound;

// Column 0 gets its own value so that a mix-up of columns shows. A nonzero longs_wanted cuts or
// pads the array to a wrong length.
NbtTag packed(std::uint32_t value_at_0, std::uint32_t rest, unsigned bits, std::size_t longs_wanted = 0) {
  std::vector<std::uint32_t> values(256, rest);
  values[0] = value_at_0;
  auto longs = testing::pack_indices(values, bits);
  if (longs_wanted) longs.resize(longs_wanted);
  return testing::long_array(std::move(longs));
}

TEST(Heightmap, DecodesKindsAndTopY) {
  // Nine bits fit 7 times in a long, so 256 columns need 37 longs. The first map has 36, and the
  // last has 37 elements of the wrong type.
  const NbtTag root = Compound{{"Heightmaps", Compound{{"MOTION_BLOCKING", packed(100, 0, 9, 36)},
                                                       {"WORLD_SURFACE", packed(100, 0, 9)},
                                                       {"OCEAN_FLOOR", NbtTag(NbtIntArray(37))}}}};
  const auto maps = heightmap::decode(root, -64, 320).value();
  EXPECT_FALSE(maps.columns[0]);
  EXPECT_FALSE(maps.top_y(HeightmapKind::MotionBlocking, 0, 0));
  ASSERT_TRUE(maps.columns[1]);
  EXPECT_FALSE(maps.columns[2]);
  // -64 + 100 - 1 = 35. A stored 0 means an empty column and gives -65, one below the floor.
  EXPECT_EQ(maps.top_y(HeightmapKind::WorldSurface, 0, 0), 35);
  EXPECT_EQ(maps.top_y(HeightmapKind::WorldSurface, 16, -16), 35);  // columns wrap to the chunk
  EXPECT_EQ(maps.top_y(HeightmapKind::WorldSurface, 1, 0), -65);
}

TEST(Heightmap, ZeroToTwoFiftySixUsesNineBits) {
  // A height of 256 has 257 possible values, 0 to 256, which is one too many for eight bits.
  const NbtTag root = Compound{{"Heightmaps", Compound{{"OCEAN_FLOOR", packed(256, 255, 9)}}}};
  const auto maps = heightmap::decode(root, 0, 256).value();
  EXPECT_EQ(maps.top_y(HeightmapKind::OceanFloor, 0, 0), 255);
  EXPECT_EQ(maps.top_y(HeightmapKind::OceanFloor, 15, 15), 254);
  // Eight bits would be 32 longs: not this layout.
  const NbtTag eight = Compound{{"Heightmaps", Compound{{"OCEAN_FLOOR", packed(1, 1, 8)}}}};
  EXPECT_FALSE(heightmap::decode(eight, 0, 256).value().columns[2]);
}

TEST(Heightmap, RefusesBoundsAndDuplicates) {
  const NbtTag empty = Compound{};
  // In turn: not a multiple of 16, no height, reversed, and one section of 16 past either limit.
  for (auto [lo, hi] : {std::pair{-64, 321}, {0, 0}, {16, 0}, {-2064, 0}, {0, 2064}}) {
    EXPECT_EQ(heightmap::decode(empty, lo, hi).error().to_string(), "unsupported dimension height bounds") << lo;
  }
  EXPECT_TRUE(heightmap::decode(empty, -2048, 2048));
  EXPECT_EQ(
      heightmap::decode(Compound{{"Heightmaps", Compound{}}, {"Heightmaps", Compound{}}}, 0, 256).error().to_string(),
      "duplicate Heightmaps fields");
  const NbtTag twice = Compound{{"Heightmaps", Compound{{"OCEAN_FLOOR", NbtTag(1)}, {"OCEAN_FLOOR", NbtTag(2)}}}};
  EXPECT_EQ(heightmap::decode(twice, 0, 256).error().to_string(), "duplicate OCEAN_FLOOR fields");
  // Heightmaps of another type leaves every kind absent.
  const auto none = heightmap::decode(Compound{{"Heightmaps", NbtTag(1)}}, 0, 256).value();
  EXPECT_FALSE(none.columns[0] || none.columns[1] || none.columns[2]);
}

}  // namespace
}  // namespace loam
