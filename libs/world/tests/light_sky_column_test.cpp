#include "world/light_sky_column.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "light_test_util.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using namespace light_test;
using testing::block;
using testing::WorldFixture;
using testing::WorldSpec;

const LightHeightRange kLightSkyColumnRange = *LightHeightRange::make(0, 64);

WorldSpec one_chunk() { return world_spec({0, 0}, {0, 0}, 0, 64); }

std::optional<std::int32_t> height_of(const LoadedWorld& world, std::int32_t x, std::int32_t z) {
  ColumnContext context{&world, kLightSkyColumnRange, true};
  const auto column = sky_light::compute_column_height(context, x, z);
  if (!column) return std::nullopt;
  EXPECT_EQ(column->range, kLightSkyColumnRange);
  EXPECT_EQ(column->x, x);
  EXPECT_EQ(column->z, z);
  return column->height;
}

SkyColumn column_of(const LoadedWorld& world, std::int32_t x, std::int32_t z) {
  ColumnContext context{&world, kLightSkyColumnRange, true};
  return *sky_light::compute_column_height(context, x, z);
}

TEST(SkyColumn, FullComputation) {
  WorldFixture f(one_chunk());
  f.fill({0, 0, 0}, {15, 9, 15}, kStone);
  f.fill({1, 0, 1}, {1, 63, 1}, kAir);
  f.fill({2, 0, 2}, {2, 63, 2}, block("voxelmoor:glass"));
  f.fill({3, 0, 3}, {3, 63, 3}, block("voxelmoor:cave_air"));
  f.set({4, 30, 4}, kBottomSlab);
  f.set({5, 63, 5}, kStone);
  f.set({6, 0, 6}, kBottomSlab).fill({6, 1, 6}, {6, 9, 6}, kAir);
  EXPECT_EQ(height_of(f.world(), 0, 0), 10);
  EXPECT_EQ(height_of(f.world(), 1, 1), kNoSkyHeight);
  EXPECT_EQ(height_of(f.world(), 2, 2), kNoSkyHeight);  // open transparent blocks
  EXPECT_EQ(height_of(f.world(), 3, 3), kNoSkyHeight);
  EXPECT_EQ(height_of(f.world(), 4, 4), 30);  // a bottom slab stops sky light without any opacity
  EXPECT_EQ(height_of(f.world(), 5, 5), 64);
  // The pair (min_y, min_y - 1) is never looked at by the full computation.
  EXPECT_EQ(height_of(f.world(), 6, 6), kNoSkyHeight);
}

TEST(SkyColumn, FullComputationFailures) {
  WorldFixture f(one_chunk());
  f.set({0, 20, 0}, block("voxelmoor:air", {{"odd", "1"}}));
  EXPECT_FALSE(height_of(f.world(), 0, 0));
  EXPECT_EQ(sky_light::classify_section(f.world(), kLightSkyColumnRange, 0, 0, 1), SectionClass::Unknown);
  f.set({9, 21, 9}, kStone);
  EXPECT_EQ(sky_light::classify_section(f.world(), kLightSkyColumnRange, 0, 0, 1), SectionClass::Occupied);

  WorldFixture g(one_chunk());
  g.set_status({0, 0}, "voxelmoor:carvers");
  EXPECT_FALSE(height_of(g.world(), 0, 0));
  EXPECT_FALSE(height_of(g.world(), 16, 0));  // no chunk
  g.set_status({0, 0}, "voxelmoor:full").remove_section({0, 0}, 2);
  EXPECT_FALSE(height_of(g.world(), 0, 0));
}

TEST(SkyColumn, ScanClassesAreCachedPerContext) {
  WorldFixture f(one_chunk());
  f.set({0, 5, 0}, kStone);
  ColumnContext context{&f.world(), kLightSkyColumnRange, true};
  ASSERT_EQ(sky_light::compute_column_height(context, 0, 0)->height, 6);
  EXPECT_EQ(context.scan_class({0, 0, 3}), ColumnContext::kAllAir);
  EXPECT_EQ(context.scan_class({0, 0, 0}), ColumnContext::kScanIt);
  EXPECT_EQ(context.scan_class({0, 0, -1}), std::nullopt);
  // Columns of the chunk share what was learnt: the all-air sections above are skipped.
  EXPECT_EQ(sky_light::compute_column_height(context, 1, 1)->height, kNoSkyHeight);
  EXPECT_EQ(sky_light::compute_column_height(context, 0, 0)->height, 6);
  // A cached class stands for the whole context, even when the world changed meanwhile.
  f.set({0, 50, 0}, kStone);
  EXPECT_EQ(sky_light::compute_column_height(context, 0, 0)->height, 6);
}

// The height as a plain walk from the top finds it, one block at a time through the probe.
std::optional<std::int32_t> walked_height(const LoadedWorld& world, std::int32_t x, std::int32_t z) {
  auto probe = ColumnProbe::make(world, kLightSkyColumnRange.min_y, kLightSkyColumnRange.max_y, x, z, true);
  if (!probe) return std::nullopt;
  std::uint32_t upper = LightPropertiesTable::kEmpty;
  for (std::int32_t y = kLightSkyColumnRange.max_y - 1; y >= kLightSkyColumnRange.min_y; --y) {
    const auto lower = probe->properties_at(y);
    if (!lower) return std::nullopt;
    if (sky_light::stops_downward((*probe)[upper], (*probe)[*lower])) return y + 1;
    upper = *lower;
  }
  return kNoSkyHeight;
}

TEST(SkyColumn, RunsOfOneBlockAgreeWithAWalkOfEveryBlock) {
  // Stacks of one kind, which the computation passes over as a run, of kinds that let light through
  // into their own kind (air, glass, lichen) and kinds that stop it at once or only between two.
  const BlockState kinds[] = {kAir, kAir, kGlass, glow_lichen(), glow_lichen("true"), kBottomSlab, kTopSlab, kStone};
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kinds) - 1);
  std::uniform_int_distribution<int> run(1, 20);
  WorldFixture f(one_chunk());
  for (std::int32_t x = 0; x < 16; ++x) {
    for (std::int32_t z = 0; z < 16; ++z) {
      // Mostly air from the top, as above the ground, then runs of random kinds.
      for (std::int32_t y = 40 - static_cast<std::int32_t>(rng() % 30); y >= 0;) {
        const BlockState& kind = kinds[pick(rng)];
        const std::int32_t bottom = std::max(0, y - run(rng) + 1);
        f.fill({x, bottom, z}, {x, y, z}, kind);
        y = bottom - 1;
      }
    }
  }
  ColumnContext context{&f.world(), kLightSkyColumnRange, true};
  for (std::int32_t x = 0; x < 16; ++x) {
    for (std::int32_t z = 0; z < 16; ++z) {
      const auto column = sky_light::compute_column_height(context, x, z);
      ASSERT_TRUE(column);
      EXPECT_EQ(column->height, walked_height(f.world(), x, z)) << x << " " << z;
    }
  }
}

TEST(SkyColumn, AContextReadsEachChunkAsItFirstMetIt) {
  WorldFixture f(one_chunk());
  f.fill({0, 0, 0}, {15, 9, 15}, kStone);
  ColumnContext context{&f.world(), kLightSkyColumnRange, true};
  ASSERT_EQ(sky_light::compute_column_height(context, 3, 3)->height, 10);
  // Writes after the chunk was met leave the held chunk alone: the context keeps its view, a fresh
  // one sees the change, and the world's own copy is the written one.
  f.set({3, 9, 3}, kAir).set({4, 14, 4}, kStone);
  EXPECT_EQ(height_of(f.world(), 3, 3), 9);
  EXPECT_EQ(height_of(f.world(), 4, 4), 15);
  f.remove_section({0, 0}, 0);
  EXPECT_EQ(sky_light::compute_column_height(context, 3, 3)->height, 10);
  EXPECT_EQ(sky_light::compute_column_height(context, 4, 4)->height, 10);
  EXPECT_FALSE(height_of(f.world(), 3, 3));  // its lowest section is gone
}

TEST(SkyColumn, UpdateAfterOneChange) {
  WorldFixture f(one_chunk());
  f.fill({0, 0, 0}, {15, 9, 15}, kStone);
  SkyColumn column = column_of(f.world(), 3, 3);
  ASSERT_EQ(column.height, 10);

  f.set({3, 20, 3}, kStone);  // above the height
  EXPECT_EQ(sky_light::update_column_height(column, f.world(), 20), ColumnUpdate::Updated);
  EXPECT_EQ(column.height, 21);

  f.set({3, 63, 3}, kStone);  // the empty entry above the build height is the upper block
  EXPECT_EQ(sky_light::update_column_height(column, f.world(), 63), ColumnUpdate::Updated);
  EXPECT_EQ(column.height, 64);

  f.set({3, 63, 3}, kAir);  // the defining stop goes: rescan down to the next one
  EXPECT_EQ(sky_light::update_column_height(column, f.world(), 63), ColumnUpdate::Updated);
  EXPECT_EQ(column.height, 21);

  f.set({3, 12, 3}, kStone);  // below the height
  EXPECT_EQ(sky_light::update_column_height(column, f.world(), 12), ColumnUpdate::Unchanged);
  EXPECT_EQ(column.height, 21);

  f.fill({3, 0, 3}, {3, 20, 3}, kAir);
  EXPECT_EQ(sky_light::update_column_height(column, f.world(), 20), ColumnUpdate::Updated);
  EXPECT_EQ(column.height, kNoSkyHeight);
  EXPECT_EQ(sky_light::update_column_height(column, f.world(), 64), ColumnUpdate::Undecided);
}

TEST(SkyColumn, UpdateFarBelowNeedsNoProbe) {
  WorldFixture f(one_chunk());
  f.fill({0, 0, 0}, {15, 39, 15}, kStone);
  SkyColumn column = column_of(f.world(), 0, 0);
  ASSERT_EQ(column.height, 40);
  // With the chunk no longer full a probe cannot be made: only an answer without one succeeds.
  f.set_status({0, 0}, "voxelmoor:light");
  EXPECT_EQ(sky_light::update_column_height(column, f.world(), 38), ColumnUpdate::Unchanged);
  EXPECT_EQ(sky_light::update_column_height(column, f.world(), 39), ColumnUpdate::Undecided);
}

TEST(SkyColumn, DownwardRescanComparesTheLowestBlockWithNothing) {
  WorldFixture f(one_chunk());
  f.set({0, 0, 0}, kBottomSlab).set({0, 10, 0}, kStone);
  SkyColumn column = column_of(f.world(), 0, 0);
  ASSERT_EQ(column.height, 11);
  f.set({0, 10, 0}, kAir);
  EXPECT_EQ(sky_light::update_column_height(column, f.world(), 10), ColumnUpdate::Updated);
  EXPECT_EQ(column.height, 0);
  EXPECT_EQ(height_of(f.world(), 0, 0), kNoSkyHeight);
}

TEST(SkyColumn, StopsDownward) {
  const LightProperties air = light::light_properties(kAir, block_traits::classify(kAir));
  const LightProperties stone = light::light_properties(kStone, block_traits::classify(kStone));
  const LightProperties bottom = light::light_properties(kBottomSlab, block_traits::classify(kBottomSlab));
  const LightProperties top =
      light::light_properties(block("voxelmoor:oak_slab", {{"type", "top"}, {"waterlogged", "false"}}),
                              block_traits::classify("voxelmoor:oak_slab"));
  const LightProperties water =
      light::light_properties(block("voxelmoor:water", {{"level", "0"}}), block_traits::classify("voxelmoor:water"));
  EXPECT_TRUE(sky_light::stops_downward(air, stone));
  EXPECT_TRUE(sky_light::stops_downward(air, water));
  EXPECT_FALSE(sky_light::stops_downward(stone, air));  // the lower block decides, not the upper
  EXPECT_TRUE(sky_light::stops_downward(bottom, air));
  EXPECT_TRUE(sky_light::stops_downward(air, top));
  EXPECT_FALSE(sky_light::stops_downward(top, air));
  EXPECT_FALSE(sky_light::stops_downward(air, bottom));
}

TEST(SkyColumn, ClassifySection) {
  WorldFixture f(one_chunk());
  f.set({0, 20, 0}, block("voxelmoor:glass"));
  f.set({0, 40, 0}, block("voxelmoor:not_a_block"));
  f.fill({0, 48, 0}, {15, 63, 15}, block("voxelmoor:cave_air"));
  EXPECT_EQ(sky_light::classify_section(f.world(), kLightSkyColumnRange, 0, 0, 0), SectionClass::Empty);
  EXPECT_EQ(sky_light::classify_section(f.world(), kLightSkyColumnRange, 0, 0, 1), SectionClass::Occupied);
  // A block the light list does not name occupies its section as any other.
  EXPECT_EQ(sky_light::classify_section(f.world(), kLightSkyColumnRange, 0, 0, 2), SectionClass::Occupied);
  EXPECT_EQ(sky_light::classify_section(f.world(), kLightSkyColumnRange, 0, 0, 3), SectionClass::Empty);
  EXPECT_EQ(sky_light::classify_section(f.world(), kLightSkyColumnRange, 0, 0, 4), SectionClass::Empty);   // above
  EXPECT_EQ(sky_light::classify_section(f.world(), kLightSkyColumnRange, 0, 0, -1), SectionClass::Empty);  // below
  EXPECT_EQ(sky_light::classify_section(f.world(), kLightSkyColumnRange, 1, 0, 0), SectionClass::Unknown);
  f.world().chunks.at({0, 0}).make_mut().pos = {5, 5};
  EXPECT_EQ(sky_light::classify_section(f.world(), kLightSkyColumnRange, 0, 0, 0), SectionClass::Unknown);
}

}  // namespace
}  // namespace loam
