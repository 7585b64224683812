/*
 * Checks how chest lids and banner flags are posed: the functions copy a range of vertices out of
 * a chunk's opaque list and turn the copies about a hinge or pivot. A lid takes its angle directly
 * and its hinge from the facing, while a flag gets its swing from the game time and the block
 * position. The source list stays as it is, so each test compares the posed copies with it or with
 * another pose.
 */
#include "render/chunks/moving_parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace loam {
namespace {

// Texture position and light get fixed values that differ from zero, so a pose that drops them is
// noticed.
ChunkVertex at(float x, float y, float z) {
  ChunkVertex v;
  v.position = {x, y, z};
  v.uv = {0.25f, 0.75f};
  v.light = 0x42;
  return v;
}

ChestEntry chest(std::string facing, std::array<float, 3> relative = {10, 20, 30}) {
  // The range 1 to 3 is half open: it takes vertices 1 and 2 and leaves out those at either side.
  return ChestEntry{std::move(facing), 1, 3, IVec3{}, relative};
}

TEST(ChestLidPose, AngleZeroCopiesAndSouthLidStandsUp) {
  const std::vector<ChunkVertex> opaque{at(0, 0, 0), at(10.5f, 20.875f, 30.9375f), at(10.1f, 20.9f, 30.2f),
                                        at(9, 9, 9)};
  const auto copy = moving_parts::copy_face_vertices(chest("south"), opaque, 0.0f);
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy[0], opaque[1]);
  EXPECT_EQ(copy[1], opaque[2]);

  const auto raised = moving_parts::copy_face_vertices(chest("south"), opaque, -std::numbers::pi_v<float> / 2);
  // The hinge lies at y 20.5625, z 30.0625, so this vertex is 0.3125 above it and 0.875 in front.
  // A quarter turn makes the 0.875 the height, giving 21.4375, and puts the 0.3125 behind the
  // hinge, giving 29.75.
  EXPECT_NEAR(raised[0].position[0], 10.5f, 1e-5f);
  EXPECT_NEAR(raised[0].position[1], 21.4375f, 1e-5f);
  EXPECT_NEAR(raised[0].position[2], 29.75f, 1e-5f);
  EXPECT_EQ(raised[0].uv, opaque[1].uv);
  EXPECT_EQ(raised[0].light, opaque[1].light);
  // An unknown facing is posed as south.
  EXPECT_EQ(moving_parts::copy_face_vertices(chest("up"), opaque, -1.0f),
            moving_parts::copy_face_vertices(chest("south"), opaque, -1.0f));
}

TEST(ChestLidPose, HingeAxesFollowTheFacing) {
  // A point on each hinge line stays put; the axis along which the hinge runs is never changed.
  struct Case {
    const char* facing;
    std::array<float, 3> hinge;
    std::size_t fixed_axis;
  };
  // The hinge is 9/16 up, and 1/16 or 15/16 across the block depending on the facing. South and
  // north turn about a line along x, west and east about one along z.
  const Case cases[] = {{"south", {0.3f, 0.5625f, 0.0625f}, 0},
                        {"north", {0.3f, 0.5625f, 0.9375f}, 0},
                        {"west", {0.9375f, 0.5625f, 0.3f}, 2},
                        {"east", {0.0625f, 0.5625f, 0.3f}, 2}};
  for (const Case& c : cases) {
    // The first vertex is filler, since the lid's range starts at index 1.
    const std::vector<ChunkVertex> opaque{at(0, 0, 0), at(c.hinge[0], c.hinge[1], c.hinge[2]), at(0.7f, 0.9f, 0.8f)};
    ChestEntry entry = chest(c.facing, {0, 0, 0});
    const auto posed = moving_parts::copy_face_vertices(entry, opaque, -0.7f);
    for (std::size_t axis = 0; axis < 3; ++axis) EXPECT_NEAR(posed[0].position[axis], c.hinge[axis], 1e-6f) << c.facing;
    EXPECT_EQ(posed[1].position[c.fixed_axis], opaque[2].position[c.fixed_axis]) << c.facing;
    // The height has to change, otherwise a pose that does nothing would pass the other checks.
    EXPECT_NE(posed[1].position[1], opaque[2].position[1]) << c.facing;
  }
}

std::vector<ChunkVertex> flag_vertices() {
  std::vector<ChunkVertex> out;
  for (int i = 0; i < 36; ++i) out.push_back(at(0.1f * i, 1.0f + 0.05f * i, 0.5f - 0.02f * i));
  return out;
}

BannerEntry banner(IVec3 block) {
  BannerEntry entry;
  // A turn of 0.8 radians about y, written with the sine and cosine of half the angle.
  entry.orientation = Quat{0, std::sin(0.4f), 0, std::cos(0.4f)};
  entry.flag_first = 0;
  entry.flag_end = 36;
  entry.block = block;
  entry.pivot = {0.5f, 2.5f, 0.5f};
  entry.rest_angle = -0.03f;
  return entry;
}

TEST(BannerFlagPose, PhaseRepeatsEveryHundredTicksAndPositions) {
  const auto opaque = flag_vertices();
  // The phase here is 7 x 1 + 9 x 2 + 13 x 3 + 500 = 564, which is 64 modulo 100. Time 600 gives
  // 64 again, while 525 gives 89 and another pose.
  const auto base = moving_parts::banner_flag_quads(banner({1, 2, 3}), opaque, 500, 0.25f);
  ASSERT_EQ(base.size(), 36u);
  EXPECT_EQ(moving_parts::banner_flag_quads(banner({1, 2, 3}), opaque, 600, 0.25f), base);
  // 7 x 6 + 9 x 5 + 13 x 1 = 100: the two banners swing in step.
  EXPECT_EQ(moving_parts::banner_flag_quads(banner({1 + 6, 2 + 5, 3 + 1}), opaque, 500, 0.25f), base);
  EXPECT_NE(moving_parts::banner_flag_quads(banner({1, 2, 3}), opaque, 525, 0.25f), base);
  // Negative sums take the floor modulo: time -1 is phase 99, the same as time 99.
  EXPECT_EQ(moving_parts::banner_flag_quads(banner({0, 0, 0}), opaque, -1, 0.5f),
            moving_parts::banner_flag_quads(banner({0, 0, 0}), opaque, 99, 0.5f));
}

TEST(BannerFlagPose, SwingsAboutTheBannersOwnXAxis) {
  // Unturned banner: points on the pivot's x line stay, and x never changes.
  BannerEntry entry = banner({0, 0, 0});
  entry.orientation = Quat{};
  std::vector<ChunkVertex> opaque = flag_vertices();
  // Placed on the pivot line in y and z but well away from the pivot in x, to show that the whole
  // line stays put.
  opaque[0] = at(3.0f, 2.5f, 0.5f);
  const auto posed = moving_parts::banner_flag_quads(entry, opaque, 0, 0.0f);
  EXPECT_NEAR(posed[0].position[1], 2.5f, 1e-6f);
  EXPECT_NEAR(posed[0].position[2], 0.5f, 1e-6f);
  for (std::size_t i = 0; i < 36; ++i) EXPECT_NEAR(posed[i].position[0], opaque[i].position[0], 1e-6f);
}

TEST(BannerFlagPoseDeathTest, ThirtyVerticesAreFatal) {
  BannerEntry entry = banner({0, 0, 0});
  // Five quads in place of six. The list itself still holds 36 vertices, so it is the length of
  // the range that ends the process.
  entry.flag_end = 30;
  const auto opaque = flag_vertices();
  EXPECT_DEATH(moving_parts::banner_flag_quads(entry, opaque, 0, 0.0f), "banner flag contains six quads");
}

}  // namespace
}  // namespace loam
