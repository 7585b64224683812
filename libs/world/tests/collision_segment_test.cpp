/*
 * Checks clipping a line segment against the boxes of a block: which point, face and block are
 * reported, and when there is no hit at all. Box coordinates are relative to the block position,
 * while segment ends and the hit point are in world space.
 */
#include <gtest/gtest.h>

#include <limits>

#include "world/collision.h"

namespace loam {
namespace {

const std::vector<ShapeBox> kFull = {{0, 0, 0, 1, 1, 1}};

TEST(ClipSegment, HitsTheTopFaceFromAbove) {
  auto hit = collision::clip_segment(kFull, {0, 0, 0}, {0.5, 2, 0.5}, {0.5, 0.5, 0.5});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->point, (DVec3{0.5, 1, 0.5}));
  EXPECT_EQ(hit->face, (IVec3{0, 1, 0}));
  EXPECT_EQ(hit->kind, SegmentHit::Kind::CrossesFace);
}

// The point is not the start itself but 0.001 further along this segment of length 1. The face is
// the one looking back against the motion: moving toward +x gives the -x face.
TEST(ClipSegment, StartInsideReportsTheStepInAndTheOppositeFace) {
  auto hit = collision::clip_segment(kFull, {0, 0, 0}, {0.5, 0.5, 0.5}, {1.5, 0.5, 0.5});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->kind, SegmentHit::Kind::StartsInside);
  EXPECT_DOUBLE_EQ(hit->point[0], 0.501);
  EXPECT_EQ(hit->face, (IVec3{-1, 0, 0}));
}

TEST(ClipSegment, MissesAndDegenerateInputs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(collision::clip_segment({}, {0, 0, 0}, {0.5, 2, 0.5}, {0.5, 0.5, 0.5}));
  // A segment of zero length has no direction and hits nothing.
  EXPECT_FALSE(collision::clip_segment(kFull, {0, 0, 0}, {0.5, 2, 0.5}, {0.5, 2, 0.5}));
  EXPECT_FALSE(collision::clip_segment(kFull, {0, 0, 0}, {nan, 2, 0.5}, {0.5, 0.5, 0.5}));
  // Starting on the maximum face and moving away: the maximum is exclusive and t must be positive.
  EXPECT_FALSE(collision::clip_segment(kFull, {0, 0, 0}, {0.5, 1, 0.5}, {0.5, 2, 0.5}));
  // A crossing exactly at the end point does not count.
  EXPECT_FALSE(collision::clip_segment(kFull, {0, 0, 0}, {0.5, 2, 0.5}, {0.5, 1, 0.5}));
}

// z lies 5e-8 beyond the box's face at z = 1, yet the crossing at x = 3 still counts because of
// the tolerance.
TEST(ClipSegment, GrazingWithinToleranceCountsAndBlockOffsetApplies) {
  auto hit = collision::clip_segment(kFull, {3, 0, 0}, {2, 0.5, 1.00000005}, {3.5, 0.5, 1.00000005});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->face, (IVec3{-1, 0, 0}));
  EXPECT_DOUBLE_EQ(hit->point[0], 3.0);
  EXPECT_EQ(hit->block, (IVec3{3, 0, 0}));
}

}  // namespace
}  // namespace loam
