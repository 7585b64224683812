/*
 * Casts rays through small block worlds and checks the cell, face and point that clip_ray reports,
 * then the adjacent cell and distance that pick_block gives for the same kind of ray. The flat
 * start world serves the simple cases; worlds built block by block serve lowered blocks, gaps and
 * the edge of the coordinate range.
 */
#include "world/ray_clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace loam {
namespace {

constexpr BlockKind kRayClipStone = BlockKind::of(BlockKind::kStone);
using F3 = std::array<float, 3>;

TEST(ClipRay, StartsInsideTheFirstCell) {
  const BlockWorld world = BlockWorld::flat_start_world();
  // The origin lies in cell (0, 1, 0), which is already solid, so the hit is StartsInside and the
  // direction plays no part in which block is found.
  const auto hit = clip_ray({0.5f, 1.5f, 0.5f}, {1, 0, 0}, 5, world);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->kind, SegmentHit::Kind::StartsInside);
  EXPECT_EQ(hit->block, (IVec3{0, 1, 0}));
}

TEST(ClipRay, StraightDownOntoTheGrass) {
  const BlockWorld world = BlockWorld::flat_start_world();
  const auto hit = clip_ray({0.5f, 5.5f, 0.5f}, {0, -3, 0}, 10, world);  // direction of any length
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->kind, SegmentHit::Kind::CrossesFace);
  EXPECT_EQ(hit->block, (IVec3{0, 2, 0}));
  EXPECT_EQ(hit->face, (IVec3{0, 1, 0}));
  // The block in cell y = 2 has its top at 3, so the ray travels 5.5 - 3 = 2.5. Reach counts
  // blocks, not multiples of the direction, which is why 2.4 falls short.
  EXPECT_DOUBLE_EQ(hit->point[1], 3.0);
  EXPECT_FALSE(clip_ray({0.5f, 5.5f, 0.5f}, {0, -1, 0}, 2.4f, world));  // out of reach
}

TEST(ClipRay, InvalidInputGivesNone) {
  const BlockWorld world = BlockWorld::flat_start_world();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    F3 origin, direction;
    float reach;
  };
  // Each row spoils one argument and leaves the others usable. A direction of 1e-4 has a squared
  // length of 1e-8 and is refused; the 3.5e-4 used after the loop gives about 1.2e-7 and is
  // accepted.
  const Case cases[] = {
      {"reach 0", {0.5f, 5.5f, 0.5f}, {0, -1, 0}, 0},
      {"reach -0", {0.5f, 5.5f, 0.5f}, {0, -1, 0}, -0.0f},
      {"negative reach", {0.5f, 5.5f, 0.5f}, {0, -1, 0}, -1},
      {"infinite reach", {0.5f, 5.5f, 0.5f}, {0, -1, 0}, inf},
      {"zero direction", {0.5f, 5.5f, 0.5f}, {0, 0, 0}, 5},
      {"direction length squared 1e-8", {0.5f, 5.5f, 0.5f}, {0, -1e-4f, 0}, 5},
      {"NaN origin", {nan, 5.5f, 0.5f}, {0, -1, 0}, 5},
      {"infinite direction", {0.5f, 5.5f, 0.5f}, {0, -inf, 0}, 5},
  };
  for (const Case& c : cases) EXPECT_FALSE(clip_ray(c.origin, c.direction, c.reach, world)) << c.what;
  // Just above the length threshold the ray is normalised and hits.
  EXPECT_TRUE(clip_ray({0.5f, 5.5f, 0.5f}, {0, -3.5e-4f, 0}, 5, world));
}

TEST(ClipRay, LoweredBlocksAndMissingSections) {
  BlockWorld world;
  world.set_block({0, 0, 0}, BlockKind::of(BlockKind::kFarmland));
  world.set_block({1, 0, 0}, BlockKind::of(BlockKind::kDirtPath));
  world.set_block({40, 0, 0}, kRayClipStone);  // two sections further, past missing ones

  // At y = 0.97 the ray clears the farmland and the path, whose tops are at 0.9375, and travels 41
  // blocks to the stone. The sections in between were never filled and must not end the search.
  const auto over = clip_ray({-1, 0.97f, 0.5f}, {1, 0, 0}, 50, world);
  ASSERT_TRUE(over);
  EXPECT_EQ(over->block, (IVec3{40, 0, 0}));
  EXPECT_EQ(over->face, (IVec3{-1, 0, 0}));
  EXPECT_DOUBLE_EQ(over->point[0], 40.0);

  // At 0.9 the ray is below the lowered top, so the farmland stops it.
  const auto into = clip_ray({-1, 0.9f, 0.5f}, {1, 0, 0}, 50, world);
  ASSERT_TRUE(into);
  EXPECT_EQ(into->block, (IVec3{0, 0, 0}));

  const auto onto = clip_ray({1.5f, 3, 0.5f}, {0, -1, 0}, 5, world);
  ASSERT_TRUE(onto);
  EXPECT_EQ(onto->block, (IVec3{1, 0, 0}));
  EXPECT_DOUBLE_EQ(onto->point[1], 0.9375);
}

TEST(PickBlock, AdjacentCellAndDistance) {
  const BlockWorld world = BlockWorld::flat_start_world();
  const auto pick = world.pick_block({0.5f, 5.5f, 0.5f}, {0, -1, 0}, 10);
  ASSERT_TRUE(pick);
  EXPECT_TRUE(pick->has_adjacent);
  EXPECT_EQ(pick->block, (IVec3{0, 2, 0}));
  // The adjacent cell is the hit block plus the face normal: (0, 2, 0) + (0, 1, 0).
  EXPECT_EQ(pick->adjacent, (IVec3{0, 3, 0}));
  EXPECT_FLOAT_EQ(pick->distance, 2.5f);

  // The wall at z = -4 seen from the south: the adjacent cell is on its south side.
  const auto wall = world.pick_block({-1.5f, 3.5f, 2.5f}, {0, 0, -1}, 10);
  ASSERT_TRUE(wall);
  EXPECT_EQ(wall->block, (IVec3{-2, 3, -4}));
  EXPECT_EQ(wall->adjacent, (IVec3{-2, 3, -3}));
  // The south face of cell z = -4 is at z = -3, and 2.5 - (-3) = 5.5.
  EXPECT_FLOAT_EQ(wall->distance, 5.5f);

  const auto inside = world.pick_block({0.5f, 1.5f, 0.5f}, {1, 0, 0}, 5);
  ASSERT_TRUE(inside);
  // A ray that starts inside a block crosses no face, so there is no adjacent cell to give.
  EXPECT_FALSE(inside->has_adjacent);
  EXPECT_EQ(inside->block, (IVec3{0, 1, 0}));

  EXPECT_FALSE(world.pick_block({0.5f, 50, 0.5f}, {0, 1, 0}, 10));
}

TEST(PickBlock, AdjacentPastThe32BitLimitGivesNone) {
  BlockWorld world;
  world.set_block({INT32_MAX, 0, 0}, kRayClipStone);
  // From beyond the last cell, moving toward -x: the hit face is +x, one past INT32_MAX.
  const auto hit = clip_ray({2147483904.0f, 0.5f, 0.5f}, {-1, 0, 0}, 1000, world);
  // The origin is 2^31 + 256, the next float above 2^31, so the ray has 256 blocks to go to the
  // face at 2^31, well within its reach.
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->block.x, INT32_MAX);
  EXPECT_EQ(hit->face, (IVec3{1, 0, 0}));
  // clip_ray can report this hit, but the adjacent x would not fit in 32 bits, so pick_block gives
  // none instead of a wrapped cell.
  EXPECT_FALSE(world.pick_block({2147483904.0f, 0.5f, 0.5f}, {-1, 0, 0}, 1000));
}

}  // namespace
}  // namespace loam
