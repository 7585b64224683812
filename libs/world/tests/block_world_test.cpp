/*
 * Pins how a block kind packs into four bytes, how those bytes map to names and to equality, and
 * how a world stores such kinds in shared sections. The kind cases come first because the world
 * cases lean on them: a write counts as a change by kind equality, not by raw bytes. World cases
 * write through set_block, then read back through block_at, sections and revision, so storage side
 * effects are checked along with the stored block. The last case reads a prebuilt world at its
 * edges.
 */
#include "world/block_world.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

constexpr BlockKind kStoneKind = BlockKind::of(BlockKind::kStone);
constexpr BlockKind kDirtKind = BlockKind::of(BlockKind::kDirt);
constexpr BlockKind kAirKind = BlockKind::air();

TEST(BlockKind, FromNameAndBack) {
  struct Case {
    const char* id;
    std::uint32_t value;
  };
  // The low byte selects the kind and the next bytes refine it. Nether quartz ore is 17 | 17 << 8:
  // the ore byte with table index 17, while coal ore is index 0. For logs, the low byte is 0 or 1
  // for stripped, the second picks log or wood form, the third the species and the top one the
  // axis, so 1 | 1 << 8 | 11 << 16 | 1u << 24 reads as stripped, wood form, species 11, axis 1.
  const Case cases[] = {
      {"voxelmoor:grass_block", 3},
      {"voxelmoor:farmland", 13},
      {"voxelmoor:cobblestone", 16},
      {"voxelmoor:crafting_table", 20},
      {"voxelmoor:coal_ore", 17},
      {"voxelmoor:nether_quartz_ore", 17 | 17 << 8},
      {"voxelmoor:oak_log", 0 | 0 << 8 | 0 << 16 | 1u << 24},
      {"voxelmoor:stripped_warped_hyphae", 1 | 1 << 8 | 11 << 16 | 1u << 24},
      {"voxelmoor:stripped_bamboo_block", 1 | 0 << 8 | 9 << 16 | 1u << 24},
      {"voxelmoor:poplar_planks", 19 | 12 << 8},
  };
  for (const Case& c : cases) {
    const auto kind = BlockKind::from_name(c.id);
    ASSERT_TRUE(kind.has_value()) << c.id;
    EXPECT_EQ(kind->value, c.value) << c.id;
    EXPECT_EQ(kind->name(), c.id);
  }
  // Air has a kind value but no name in either direction, so parsing it gives nullopt just like an
  // unknown or unprefixed id.
  for (const char* id : {"voxelmoor:air", "stone", "voxelmoor:glass", ""}) {
    EXPECT_EQ(BlockKind::from_name(id), std::nullopt) << id;
  }
  EXPECT_EQ(kAirKind.name(), std::nullopt);
  EXPECT_EQ(BlockKind::of(21).name(), std::nullopt);
  EXPECT_EQ(BlockKind::of(13, 7).name(), "voxelmoor:farmland");  // the data byte is ignored
  EXPECT_EQ(BlockKind::of(0, 1, 9, 1).name(), std::nullopt);     // bamboo has no wood form
  EXPECT_EQ(BlockKind::of(BlockKind::kStone).kind_class(), 12);
  EXPECT_EQ(BlockKind::of(1).kind_class(), BlockKind::kWoodClass);
  EXPECT_FALSE(kAirKind.is_present());
  // Value 0 is an unstripped oak log, so zero must not be taken to mean "no block".
  EXPECT_TRUE(BlockKind::of(0).is_present());
}

// Each index is one past its table: ores end at 17, planks at 12, log species at 12 and log forms
// at 1. Such a value aborts instead of giving nullopt, unlike a kind that merely has no name.
TEST(BlockKindDeathTest, TableIndexPastTheEndStops) {
  EXPECT_DEATH((void)BlockKind::of(BlockKind::kOre, 18).name(), "block kind data out of range");
  EXPECT_DEATH((void)BlockKind::of(BlockKind::kPlanks, 13).name(), "block kind data out of range");
  EXPECT_DEATH((void)BlockKind::of(0, 0, 13).name(), "block kind data out of range");
  EXPECT_DEATH((void)BlockKind::of(0, 2, 0).name(), "block kind data out of range");
  // Byte 18 is never produced; its class is the wood class, whose stripped flag it would be.
  EXPECT_DEATH((void)BlockKind::of(18).name(), "block kind data out of range");
}

// Which bytes take part depends on the class: all of the log bytes, the data byte of farmland and
// ore, and just the low byte for dirt and air. Hence 17, 3, 5 equals 17, 3, 6, but 17, 3 differs
// from 17, 4.
TEST(BlockKind, EqualityUsesTheBytesOfTheClass) {
  EXPECT_NE(BlockKind::of(13, 1), BlockKind::of(13, 0));            // farmland data counts
  EXPECT_EQ(BlockKind::of(4, 9, 9, 9), kDirtKind);                      // stray bytes on dirt do not
  EXPECT_NE(BlockKind::of(0, 0, 0, 0), BlockKind::of(0, 0, 0, 1));  // log axis counts
  EXPECT_EQ(BlockKind::of(17, 3, 5), BlockKind::of(17, 3, 6));
  EXPECT_NE(BlockKind::of(17, 3), BlockKind::of(17, 4));
  EXPECT_EQ(BlockKind::of(2, 1), kAirKind);
}

TEST(BlockWorld, SectionsAppearAndDisappear) {
  BlockWorld world;
  EXPECT_EQ(world.block_at({100, -50, 7}), kAirKind);
  // Writing air where no section exists changes nothing, so it must return false and must not
  // create a section.
  EXPECT_FALSE(world.set_block({100, -50, 7}, kAirKind));
  EXPECT_TRUE(world.sections()->empty());

  // Section coordinates round down: -1 and -16 both land in section -1, which spans -16 to -1.
  // Division that truncates toward zero would put -1 in section 0.
  EXPECT_TRUE(world.set_block({-1, -1, -1}, kStoneKind));
  EXPECT_TRUE(world.set_block({-16, -16, -16}, kDirtKind));
  EXPECT_FALSE(world.set_block({-16, -16, -16}, BlockKind::of(4, 1)));
  ASSERT_EQ(world.sections()->size(), 1u);
  EXPECT_EQ(world.sections()->begin()->first, (IVec3{-1, -1, -1}));
  EXPECT_EQ(world.sections()->begin()->second->non_air, 2u);
  EXPECT_EQ(world.block_at({-1, -1, -1}), kStoneKind);

  EXPECT_TRUE(world.set_block({-1, -1, -1}, BlockKind::of(2, 5)));  // air with stray data is air
  EXPECT_EQ(world.sections()->size(), 1u);
  // Removing the last non-air block drops the section from the map, so an all-air section is not
  // kept.
  EXPECT_TRUE(world.set_block({-16, -16, -16}, kAirKind));
  EXPECT_TRUE(world.sections()->empty());
  // Four writes changed a block: stone, dirt and two removals. The two that returned false leave
  // the revision alone.
  EXPECT_EQ(world.revision(), 4u);

  EXPECT_TRUE(world.set_block({0, 1 << 30, 0}, kStoneKind));  // no height limit
  EXPECT_EQ(world.block_at({0, 1 << 30, 0}), kStoneKind);
}

TEST(BlockWorld, SnapshotsShareUntilWritten) {
  BlockWorld world;
  world.set_block({0, 0, 0}, kStoneKind);
  world.set_block({16, 0, 0}, kStoneKind);
  const BlockWorld snapshot = world;
  world.set_block({1, 0, 0}, kDirtKind);
  EXPECT_EQ(snapshot.block_at({1, 0, 0}), kAirKind);
  EXPECT_EQ(snapshot.revision(), 2u);
  // The write at x = 1 touches section 0, which gets its own copy. Section 1, holding x = 16, is
  // still the same object in both worlds.
  EXPECT_TRUE(Shared<DemoSection>::same(world.sections()->at({1, 0, 0}), snapshot.sections()->at({1, 0, 0})));
  EXPECT_FALSE(Shared<DemoSection>::same(world.sections()->at({0, 0, 0}), snapshot.sections()->at({0, 0, 0})));
}

TEST(BlockWorld, FlatStartWorld) {
  const BlockWorld world = BlockWorld::flat_start_world();
  // Three layers of 64 by 64 blocks give 12288 changes, and the wall of 3 by 2 blocks adds 6.
  EXPECT_EQ(world.revision(), 12294u);
  for (const IVec3 corner : {IVec3{-32, 0, -32}, IVec3{31, 0, 31}, IVec3{-32, 0, 31}, IVec3{0, 0, 0}}) {
    EXPECT_EQ(world.block_at(corner), kStoneKind);
    EXPECT_EQ(world.block_at({corner.x, 1, corner.z}), kDirtKind);
    EXPECT_EQ(world.block_at({corner.x, 2, corner.z}), BlockKind::of(BlockKind::kGrassBlock));
    EXPECT_EQ(world.block_at({corner.x, 3, corner.z}), kAirKind);
  }
  for (std::int32_t y = 3; y <= 4; ++y) {
    for (std::int32_t x = -2; x <= 0; ++x) EXPECT_EQ(world.block_at({x, y, -4}), kStoneKind);
  }
  EXPECT_EQ(world.block_at({1, 3, -4}), kAirKind);
  EXPECT_EQ(world.block_at({-3, 3, -4}), kAirKind);
  EXPECT_EQ(world.block_at({0, 5, -4}), kAirKind);
  EXPECT_EQ(world.block_at({32, 2, 0}), kAirKind);
  EXPECT_EQ(world.block_at({0, -1, 0}), kAirKind);
  // x and z run from -32 to 31, four sections each way, and every block lies in the section layer
  // of y 0 to 15, so 4 * 4 * 1 = 16.
  EXPECT_EQ(world.sections()->size(), 16u);
}

}  // namespace
}  // namespace loam
