/*
 * Checks face coverage on three levels: one box against one face, several boxes tiling a face
 * together, and a whole block state judged by the rules for its block. A direction names the
 * block's face on that side. The two shape levels answer yes or no, while the block level has a
 * third answer, Undetermined, which the table keeps apart from NotSturdy.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "shape_test_util.h"
#include "world/collision.h"

namespace loam {
namespace {

using shape_test::describe;
using shape_test::state;

// Y points up, north is negative z and east is positive x. South has no constant here, so the
// cases spell it {0, 0, 1}.
constexpr IVec3 kDown{0, -1, 0}, kUp{0, 1, 0}, kNorth{0, 0, -1}, kEast{1, 0, 0};

TEST(FaceCoverage, TopWithinTheFloatTolerance) {
  // Floats just below 1 lie about 6e-8 apart, so one step down still counts as reaching the top,
  // while two steps, about 1.2e-7, do not.
  const float just_below_one = std::nextafter(1.0f, 0.0f);           // 0.99999994
  const float two_below_one = std::nextafter(just_below_one, 0.0f);  // 0.99999988, the float of 0.9999999
  ASSERT_EQ(two_below_one, 0.9999999f);
  EXPECT_TRUE(collision::shape_covers_face(CollisionShape{{0, 0, 0, 1, just_below_one, 1}}, kUp));
  EXPECT_FALSE(collision::shape_covers_face(CollisionShape{{0, 0, 0, 1, two_below_one, 1}}, kUp));
  // The bottom face takes boxes that start within the tolerance of 0.
  EXPECT_TRUE(collision::shape_covers_face(CollisionShape{{0, 1e-7f, 0, 1, 1, 1}}, kDown));
  EXPECT_FALSE(collision::shape_covers_face(CollisionShape{{0, 2e-7f, 0, 1, 1, 1}}, kDown));
}

TEST(FaceCoverage, PiecesMustTileTheFace) {
  // The halves meet at x = 0.5, and each reaches both y = 1 and z = 0, so neither covers the top
  // or north face alone but the pair does.
  const CollisionShape halves{{0, 0, 0, 0.5f, 1, 1}, {0.5f, 0, 0, 1, 1, 1}};
  EXPECT_TRUE(collision::shape_face_coverage(halves, kUp));
  EXPECT_TRUE(collision::shape_face_coverage(halves, kNorth));
  // Leaves a strip from x = 0.5 to 0.5625 open over the full depth, one sixteenth of the face.
  const CollisionShape gap{{0, 0, 0, 0.5f, 1, 1}, {0.5625f, 0, 0, 1, 1, 1}};
  EXPECT_FALSE(collision::shape_face_coverage(gap, kUp));
  // Only boxes that reach the face count: a low box under the gap does not fill it.
  const CollisionShape gap_with_floor{{0, 0, 0, 0.5f, 1, 1}, {0.5625f, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 0.5f, 1}};
  EXPECT_FALSE(collision::shape_face_coverage(gap_with_floor, kUp));
  // The same low box starts at y = 0, so it does count for the bottom face and closes the strip
  // there.
  EXPECT_TRUE(collision::shape_face_coverage(gap_with_floor, kDown));
  // A zero direction names no face and an empty shape has no box to reach one; both give false
  // here, not a third answer.
  EXPECT_FALSE(collision::shape_face_coverage(halves, {0, 0, 0}));
  EXPECT_FALSE(collision::shape_face_coverage(CollisionShape{}, kUp));
}

TEST(FaceIsSturdy, RulesByBlock) {
  const auto slab = state("voxelmoor:stone_slab", {{"type", "bottom"}, {"waterlogged", "false"}});
  const auto stairs = state("voxelmoor:oak_stairs",
                            {{"facing", "east"}, {"half", "bottom"}, {"shape", "straight"}, {"waterlogged", "false"}});
  // A ladder facing north has its full face on the opposite side, so the table expects Sturdy
  // toward south and NotSturdy toward north.
  const auto ladder = state("voxelmoor:ladder", {{"facing", "north"}, {"waterlogged", "false"}});
  const auto iron_bars =
      state("voxelmoor:iron_bars",
            {{"north", "false"}, {"east", "false"}, {"south", "false"}, {"west", "false"}, {"waterlogged", "false"}});
  using enum Sturdiness;
  // Undetermined is expected for an unknown name, a name without its namespace, properties the
  // block should not have, values such as layers "9" or "03", and directions that are not a single
  // unit step. Snow shows the readable range: 8 layers fill the block and are sturdy on top, while
  // 3 layers are sturdy only below.
  const struct {
    BlockState state;
    IVec3 direction;
    Sturdiness expected;
  } cases[] = {
      {state("voxelmoor:snow", {{"layers", "8"}}), kUp, Sturdy},
      {state("voxelmoor:snow", {{"layers", "8"}}), kEast, Sturdy},
      {state("voxelmoor:snow", {{"layers", "3"}}), kDown, Sturdy},
      {state("voxelmoor:snow", {{"layers", "3"}}), kUp, NotSturdy},
      {state("voxelmoor:snow", {{"layers", "9"}}), kDown, Undetermined},
      {state("voxelmoor:snow", {{"layers", "03"}}), kDown, Undetermined},
      {state("voxelmoor:red_carpet"), kDown, Sturdy},
      {state("voxelmoor:red_carpet"), kUp, NotSturdy},
      {state("voxelmoor:red_carpet", {{"x", "y"}}), kDown, Undetermined},
      {ladder, {0, 0, 1}, Sturdy},
      {ladder, kNorth, NotSturdy},
      {state("voxelmoor:cave_air"), kUp, NotSturdy},
      {state("voxelmoor:soul_sand"), kUp, Sturdy},
      {state("voxelmoor:soul_sand", {{"x", "y"}}), kUp, Undetermined},
      {state("voxelmoor:no_such_block"), kUp, Undetermined},
      {state("voxelmoor:poppy"), kDown, NotSturdy},
      {state("voxelmoor:chest", {{"facing", "north"}, {"type", "single"}, {"waterlogged", "false"}}), kDown, NotSturdy},
      {state("voxelmoor:honey_block"), kDown, NotSturdy},
      {state("voxelmoor:farmland", {{"moisture", "0"}}), kDown, Sturdy},
      {state("voxelmoor:farmland", {{"moisture", "0"}}), kUp, NotSturdy},
      {iron_bars, kDown, NotSturdy},
      {state("voxelmoor:oak_leaves", {{"distance", "1"}}), kUp, NotSturdy},
      {slab, kUp, NotSturdy},
      {slab, kDown, Sturdy},
      {stairs, kEast, Sturdy},
      {stairs, kUp, NotSturdy},
      {state("voxelmoor:stone"), kUp, Sturdy},
      {state("voxelmoor:stone"), {0, 0, 1}, Sturdy},
      // Any shape but the single unit box is left undetermined outside the slab, stairs and ladder rules.
      {state("voxelmoor:cauldron"), kDown, Undetermined},
      {state("voxelmoor:stone"), {1, 1, 0}, Undetermined},
      {state("voxelmoor:stone"), {0, 0, 0}, Undetermined},
      {state("voxelmoor:stone"), {0, 0, 2}, Undetermined},
      {state("stone"), kUp, Undetermined},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(collision::face_is_sturdy(c.state, block_traits::classify(c.state), c.direction), c.expected)
        << describe(c.state) << " toward " << c.direction.x << "," << c.direction.y << "," << c.direction.z;
  }
}

}  // namespace
}  // namespace loam
