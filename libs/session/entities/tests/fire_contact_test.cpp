/*
 * Checks the scan that lists the special blocks a moving box touches, with the fraction of the
 * move and the sub-step at which each is met. A move is split by axis: y is sub-step 0, and the
 * order vector decides whether x or z comes next. An empty list means that nothing was touched,
 * while no list means that the scan could not answer. One fixture world holds the blocks, spaced
 * so that small boxes can pick them out singly.
 */
#include "session/entities/fire_contact.h"

#include <gtest/gtest.h>

#include "session/blocks/movement/movement_queries.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;

// Here w is half the width, and y is the bottom of the box rather than its centre.
Aabb box_at(double x, double y, double z, double w = 0.3, double h = 1.8) {
  return Aabb{{x - w, y, z - w}, {x + w, y + h, z + w}};
}

class FireContactTest : public ::testing::Test {
 protected:
  FireContactTest()
      : fx_([](testing::WorldFixture& w) {
          w.set({0, 40, 0}, block("voxelmoor:fire", {{"age", "0"}}));
          w.set({2, 40, 0}, block("voxelmoor:campfire", {{"lit", "true"}}));
          // The unlit campfire, the honey block with an unknown property and the column with an
          // unreadable drag value are the counterparts that must not be listed.
          w.set({3, 40, 0}, block("voxelmoor:campfire", {{"lit", "false"}}));
          w.set({4, 40, 0}, "voxelmoor:honey_block");
          w.set({5, 40, 0}, block("voxelmoor:honey_block", {{"odd", "1"}}));
          w.set({6, 40, 0}, block("voxelmoor:bubble_column", {{"drag", "true"}}));
          w.set({7, 40, 0}, block("voxelmoor:bubble_column", {{"drag", "sideways"}}));
          w.set({0, 40, 3}, "voxelmoor:soul_fire");
          w.set({1, 40, 3}, "voxelmoor:soul_fire");
          w.set({-1, 40, 3}, "voxelmoor:fire");
        }),
        world_(fluid_query_context(BlockReads(fx_.game()))) {}

  std::optional<std::vector<PathContact>> scan(const Aabb& box, const DVec3& d, const DVec3& order = {}) {
    return fire_contact::collect_path_contacts(box, d, order, world_);
  }

  // Must stay declared before world_, which is built from its game; members are initialised in
  // declaration order.
  BlockGameFixture fx_;
  FluidQueryContext world_;
};

TEST_F(FireContactTest, RecognisesTheListedBlocksOnly) {
  const Aabb small = box_at(0.5, 40.0, 0.5, 0.2, 0.5);
  EXPECT_EQ(scan(small, {0, 0, 0}), (std::vector<PathContact>{{0.0, {0, 40, 0}, 0, ContactBlock::Fire, 1}}));
  // Boxes 0.4 wide centred in a cell stay inside it, so each row tests a single block.
  const std::pair<double, std::vector<PathContact>> cases[] = {
      {2.5, {{0.0, {2, 40, 0}, 0, ContactBlock::Campfire, 1}}},     {3.5, {}},
      {4.5, {{0.0, {4, 40, 0}, 0, ContactBlock::Honey, 7}}},        {5.5, {}},
      {6.5, {{0.0, {6, 40, 0}, 0, ContactBlock::BubbleColumn, 1}}}, {7.5, {}},
  };
  for (const auto& [x, expected] : cases) {
    EXPECT_EQ(scan(box_at(x, 40.0, 0.5, 0.2, 0.5), {0, 0, 0}), expected) << x;
  }
  // The column scan cannot read the broken column's drag and gives up.
  EXPECT_FALSE(fire_contact::collect_bubble_columns(box_at(7.5, 40.0, 0.5, 0.2, 0.5), {0, 0, 0}, {}, world_));
  EXPECT_EQ(fire_contact::collect_bubble_columns(box_at(6.5, 40.0, 0.5, 0.2, 0.5), {0, 0, 0}, {}, world_)->size(), 1u);
}

TEST_F(FireContactTest, FallingOntoACampfireGivesTheFractionOfTheFall) {
  const Aabb above = box_at(2.5, 42.0, 0.5, 0.2, 0.5);
  // The campfire's cell ends at y 41, one block below the box, so a fall of 2 meets it about
  // halfway.
  const auto found = scan(above, {0.0, -2.0, 0.0});
  ASSERT_TRUE(found && found->size() == 1);
  EXPECT_EQ((*found)[0].pos, (IVec3{2, 40, 0}));
  EXPECT_EQ((*found)[0].step, 0);
  // The shrunk box's bottom reaches y 41 after 1 - e of the 2 blocks.
  EXPECT_NEAR((*found)[0].t, (1.0 + static_cast<double>(1e-5f)) / 2.0, 1e-6);
}

TEST_F(FireContactTest, SubStepsFollowTheAxisOrderAndListACellOnce) {
  // From the soul fire at (0, 40, 3): x reaches (1, 40, 3), z leaves toward nothing; the cell it
  // starts in is listed once, under the first sub-step.
  const Aabb box = box_at(0.5, 40.0, 3.5, 0.2, 0.5);
  const auto x_first = scan(box, {1.0, 0.0, 0.5}, {1.0, 0.0, 0.5});
  ASSERT_TRUE(x_first);
  ASSERT_EQ(x_first->size(), 2u);
  // Soul fire is reported as Fire too, told apart from plain fire by 2 instead of 1 in the last
  // field.
  EXPECT_EQ((*x_first)[0], (PathContact{0.0, {0, 40, 3}, 1, ContactBlock::Fire, 2})) << "y is skipped, x is sub-step 1";
  EXPECT_EQ((*x_first)[1].pos, (IVec3{1, 40, 3}));
  // Same motion, but the order vector now favours z. After the z move the box spans 3.8 to 4.2,
  // still partly in row 3, so the x move reaches the second soul fire as sub-step 2.
  const auto z_first = scan(box, {1.0, 0.0, 0.5}, {0.1, 0.0, 1.0});
  ASSERT_TRUE(z_first);
  EXPECT_EQ((*z_first)[0].step, 1) << "z before x";
  EXPECT_EQ((*z_first)[1].step, 2);
}

TEST_F(FireContactTest, ImpossibleScansGiveNone) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(scan(box_at(0.5, 40.0, 0.5), {nan, 0.0, 0.0}));
  EXPECT_FALSE(scan(Aabb{{0.5, 40.0, 0.5}, {0.5 + 1e-5, 41.0, 1.0}}, {0, 0, 0})) << "thinner than the shrink";
  // The box is one cell wide and two high, so 4000 cells along z make about 8000, while the move
  // of 20 below stays near 42.
  EXPECT_FALSE(scan(box_at(0.5, 40.0, 0.5), {0.0, 0.0, 4000.0})) << "more than 4096 cells";
  EXPECT_FALSE(scan(box_at(60.5, 40.0, 0.5), {0, 0, 0})) << "outside the loaded chunks";
  EXPECT_TRUE(scan(box_at(0.5, 40.0, 0.5), {0.0, 0.0, 20.0})) << "within the bound";
}

TEST(StillTouching, WholeCellMovesAlwaysTouchAndShortOnesAreTested) {
  const Aabb box = box_at(0.5, 40.0, 0.5, 0.2, 0.5);
  const DVec3 kZ{0.0, 0.0, 1.0};  // z is sub-step 1
  // A sub-step longer than a cell is taken as touching without a look at the position, so even the
  // distant cell 9 passes.
  EXPECT_TRUE(fire_contact::still_touching(box, {0.0, 0.0, 1.5}, kZ, 1, {0, 40, 9}));
  // Moved by 0.5, the box spans z 0.8 to 1.2 and so reaches into cell 1.
  EXPECT_TRUE(fire_contact::still_touching(box, {0.0, 0.0, 0.5}, kZ, 1, {0, 40, 1}));
  EXPECT_FALSE(fire_contact::still_touching(box, {0.0, 0.0, 0.5}, kZ, 1, {0, 40, 0}) &&
               fire_contact::still_touching(box, {0.0, 0.0, 0.5}, kZ, 1, {0, 40, 2}));
  // Counts cells from the starting cell 0 along the motion: 3 to cell 3, and 2 to cell -2 when
  // moving backwards. A target behind the motion gives 0, and so does a motion as small as
  // 0.000005.
  EXPECT_EQ(fire_contact::cells_before_contact(box, {0.0, 0.0, 3.0}, kZ, 1, {0, 40, 3}), 3);
  EXPECT_EQ(fire_contact::cells_before_contact(box, {0.0, 0.0, -3.0}, kZ, 1, {0, 40, -2}), 2);
  EXPECT_EQ(fire_contact::cells_before_contact(box, {0.0, 0.0, 3.0}, kZ, 1, {0, 40, -5}), 0);
  EXPECT_EQ(fire_contact::cells_before_contact(box, {0.0, 0.0, 5e-6}, kZ, 1, {0, 40, 3}), 0);
}

}  // namespace
}  // namespace loam
