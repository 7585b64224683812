/*
 * Checks how overlapping or touching boxes become one canonical list of disjoint boxes, and how
 * stairs, panes and vines come out as such lists. Both the split and the order of the boxes are
 * part of the expected result, not just the volume covered. Inputs with a missing or unknown
 * property must give nullopt, which is distinct from an empty shape.
 */
#include <gtest/gtest.h>

#include "shape_test_util.h"
#include "world/collision.h"

namespace loam {
namespace {

using shape_test::state;

TEST(MergeBoxes, UnionInScanOrder) {
  // Boxes grow along z before x. In the L, the corner cell joins its z neighbour into a box from z
  // 0 to 2, and the x neighbour is left as a box of its own. The results are listed by lowest x,
  // then y, then z, whatever the input order.
  const struct {
    const char* what;
    CollisionShape input;
    CollisionShape expected;
  } cases[] = {
      {"side by side along x", {{0, 0, 0, 1, 1, 1}, {1, 0, 0, 2, 1, 1}}, {{0, 0, 0, 2, 1, 1}}},
      {"stacked along y", {{0, 0, 0, 1, 1, 1}, {0, 1, 0, 1, 2, 1}}, {{0, 0, 0, 1, 2, 1}}},
      {"an L: the z run wins",
       {{0, 0, 0, 1, 1, 1}, {1, 0, 0, 2, 1, 1}, {0, 0, 1, 1, 1, 2}},
       {{0, 0, 0, 1, 1, 2}, {1, 0, 0, 2, 1, 1}}},
      {"an enclosed box leaves no trace",
       {{0, 0, 0, 1, 1, 1}, {0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f}},
       {{0, 0, 0, 1, 1, 1}}},
      {"identical boxes collapse", {{0, 0, 0, 0.5f, 1, 1}, {0, 0, 0, 0.5f, 1, 1}}, {{0, 0, 0, 0.5f, 1, 1}}},
      {"no boxes", {}, {}},
      {"zero thickness", {{0, 0.5f, 0, 1, 0.5f, 1}}, {}},
      {"apart boxes stay apart, lower first",
       {{0, 0.5f, 0, 1, 1, 1}, {0, 0, 0, 0.25f, 0.25f, 0.25f}},
       {{0, 0, 0, 0.25f, 0.25f, 0.25f}, {0, 0.5f, 0, 1, 1, 1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(collision::merge_boxes(c.input), c.expected) << c.what;
}

TEST(CompositeShapes, StairsPanesAndVines) {
  // The lower half is a full slab and the step fills the half on the facing side, here x from 0.5
  // to 1.
  EXPECT_EQ(collision::stairs_shape({{"facing", "east"}, {"half", "bottom"}, {"shape", "straight"}}),
            (CollisionShape{{0, 0, 0, 1, 0.5f, 1}, {0.5f, 0.5f, 0, 1, 1, 1}}));
  // Looking west, the left side is south (k = 1).
  EXPECT_EQ(collision::stairs_shape({{"facing", "west"}, {"half", "bottom"}, {"shape", "outer_left"}}),
            (CollisionShape{{0, 0, 0, 1, 0.5f, 1}, {0, 0.5f, 0.5f, 0.5f, 1, 1}}));
  EXPECT_EQ(collision::stairs_shape({{"facing", "west"}, {"half", "bottom"}, {"shape", "outer_right"}}),
            (CollisionShape{{0, 0, 0, 1, 0.5f, 1}, {0, 0.5f, 0, 0.5f, 1, 0.5f}}));
  EXPECT_EQ(collision::stairs_shape({{"facing", "west"}, {"half", "middle"}, {"shape", "straight"}}), std::nullopt);

  // The centre post spans 7/16 to 9/16. The north arm has the same width, so post and arm merge
  // into one box from z 0 to 0.5625.
  const auto pane =
      state("voxelmoor:glass_pane", {{"north", "true"}, {"south", "false"}, {"west", "false"}, {"east", "false"}});
  EXPECT_EQ(collision::cross_shape(pane, 0.4375f, 0.5625f, 1), (CollisionShape{{0.4375f, 0, 0, 0.5625f, 1, 0.5625f}}));
  // Property values are case sensitive, and one bad side voids the whole shape instead of counting
  // as false.
  const auto broken =
      state("voxelmoor:glass_pane", {{"north", "TRUE"}, {"south", "false"}, {"west", "false"}, {"east", "false"}});
  EXPECT_EQ(collision::cross_shape(broken, 0.4375f, 0.5625f, 1), std::nullopt);

  // The two sheets, each 1/16 thick, overlap in the north-west corner. The west one keeps its full
  // z run, so the north one starts at x 0.0625.
  EXPECT_EQ(collision::vine_outline(
                {{"north", "true"}, {"south", "false"}, {"west", "true"}, {"east", "false"}, {"up", "false"}}),
            (CollisionShape{{0, 0, 0, 0.0625f, 1, 1}, {0.0625f, 0, 0, 1, 1, 0.0625f}}));
  EXPECT_EQ(collision::vine_outline({{"north", "true"}, {"south", "false"}, {"west", "true"}, {"east", "false"}}),
            std::nullopt);
}

TEST(CompositeShapes, BoxesEqualIsExact) {
  const CollisionShape unit{{0, 0, 0, 1, 1, 1}};
  EXPECT_TRUE(collision::boxes_equal(unit, collision::full_block_shape()));
  // 0.99999994f is the nearest float below 1, so even the smallest possible difference counts.
  EXPECT_FALSE(collision::boxes_equal(unit, CollisionShape{{0, 0, 0, 1, 0.99999994f, 1}}));
  EXPECT_FALSE(collision::boxes_equal(unit, CollisionShape{}));
}

}  // namespace
}  // namespace loam
