/*
 * Checks the numeric helpers at their limits: the block area around a position, the clamped range
 * around a centre, and the light levels and scroll offsets of an animated surface. Expected values
 * are mostly worked out by hand so that overflow and wrapping show up exactly.
 */
#include "core/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace loam {
namespace {

TEST(BlockPosOffsetWithin, AreaSizes) {
  const DiskArea unit = block_pos_offset_within({0.5, 64.2, -0.5}, {0, 0, 0}, 0, 1);
  ASSERT_TRUE(unit.valid);
  EXPECT_EQ(unit.width, 1u);
  EXPECT_EQ(unit.height, 1u);
  EXPECT_EQ(unit.count, 1u);
  EXPECT_EQ(unit.min_x, 0);
  EXPECT_EQ(unit.min_y, 64);
  EXPECT_EQ(unit.min_z, -1);  // floor of -0.5
  EXPECT_EQ(unit.origin, (std::array<double, 3>{0.5, 64.2, -0.5}));

  // A radius of 99 gives a width of 2 * 99 + 1 = 199, and 199 * 199 * 1 = 39601 blocks. The offset
  // moves the centre to (11, 4, 12) before the radius is subtracted.
  const DiskArea wide = block_pos_offset_within({10, 5, 10}, {1, -1, 2}, 99, 1);
  ASSERT_TRUE(wide.valid);
  EXPECT_EQ(wide.count, 39601u);
  EXPECT_EQ(wide.radius_sq, 9801);
  EXPECT_EQ(wide.min_x, 11 - 99);
  EXPECT_EQ(wide.min_y, 4);
  EXPECT_EQ(wide.min_z, 12 - 99);

  // A height of 0 or less adds 1 - h rows below the centre; a negative radius counts by magnitude.
  const DiskArea deep = block_pos_offset_within({0, 10, 0}, {0, 0, 0}, -2, -3);
  // The radius -2 counts as 2, giving a width of 5. The height -3 adds 1 + 3 = 4 rows below y =
  // 10, so the area starts at 6 and holds 5 * 5 * 5 blocks.
  ASSERT_TRUE(deep.valid);
  EXPECT_EQ(deep.height, 5u);
  EXPECT_EQ(deep.min_y, 6);
  EXPECT_EQ(deep.count, 125u);
  EXPECT_EQ(deep.radius_sq, 4);
  EXPECT_EQ(deep.index, 0u);
}

TEST(BlockPosOffsetWithin, InvalidAreas) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::array<double, 3> position;
    IVec3 offset;
    std::int32_t r, h;
  };
  // Several cases sit just past a limit: 46341 squared is 2147488281, above the 32-bit maximum of
  // 2147483647, and 2147483640 + 10 passes it too. A radius of 500 already covers 1001 * 1001 =
  // 1002001 blocks in one layer.
  const Case cases[] = {
      {"more than a million blocks", {0, 0, 0}, {0, 0, 0}, 500, 0},
      {"NaN", {0, nan, 0}, {0, 0, 0}, 1, 1},
      {"infinity", {0, 0, std::numeric_limits<double>::infinity()}, {0, 0, 0}, 1, 1},
      {"outside 32 bits", {1e10, 0, 0}, {0, 0, 0}, 1, 1},
      {"offset overflows", {2147483647, 0, 0}, {1, 0, 0}, 1, 1},
      {"smallest radius", {0, 0, 0}, {0, 0, 0}, INT32_MIN, 1},
      {"radius squared overflows", {0, 0, 0}, {0, 0, 0}, 46341, 1},
      {"corner overflows", {2147483640, 0, 0}, {0, 0, 0}, 10, 1},
      {"rows below overflow", {0, -2147483000.0, 0}, {0, 0, 0}, 0, -1000},
      {"smallest height", {0, 0, 0}, {0, 0, 0}, 0, INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_FALSE(block_pos_offset_within(c.position, c.offset, c.r, c.h).valid) << c.what;
}

TEST(RangeAround, Windows) {
  using Range = std::optional<std::pair<std::int32_t, std::int32_t>>;
  // The window 54 to 74 is cut at the lower bound 60. A bound of 74 leaves nothing, and radii 2
  // and 11 are refused while 3 and 10 are accepted.
  EXPECT_EQ(range_around(64, 60, 10), (Range{{60, 74}}));
  EXPECT_EQ(range_around(64, 0, 3), (Range{{61, 67}}));
  EXPECT_EQ(range_around(64, 80, 10), std::nullopt);
  EXPECT_EQ(range_around(64, 74, 10), std::nullopt);  // empty window
  EXPECT_EQ(range_around(64, 0, 2), std::nullopt);
  EXPECT_EQ(range_around(64, 0, 11), std::nullopt);
  EXPECT_EQ(range_around(INT32_MAX - 5, 0, 10), std::nullopt);
  EXPECT_EQ(range_around(INT32_MIN + 5, INT32_MIN, 10), std::nullopt);
}

TEST(AnimatedOffsetAndLight, LightLevelsAndScroll) {
  struct Case {
    std::uint16_t packed;
    std::uint8_t block, sky;
  };
  // The low byte sets the block level and the high byte the sky level: 0x0F08 gives 9 from 0x08
  // and 15 from 0x0F. A zero byte still reads as 3.
  const Case cases[] = {{0x0000, 3, 3}, {0x0F08, 9, 15}, {0xFF10, 15, 15}, {0x0F00, 3, 15}};
  for (const Case& c : cases) {
    const AnimatedOffset r = animated_offset_and_light({}, 0, 0, c.packed);
    EXPECT_EQ(r.block_light, c.block) << c.packed;
    EXPECT_EQ(r.sky_light, c.sky) << c.packed;
  }

  const AnimatedSurface surface{0.25, 0.5, 2.0f, 4.0f};
  const AnimatedOffset r = animated_offset_and_light(surface, 100, 0.5f, 0);
  const float t = 100.5f;
  // The expected values repeat the float and double steps in order, because the comparison is
  // exact and another rounding order could change the last bit.
  EXPECT_EQ(r.u, static_cast<float>(static_cast<double>(0.01f * t * 2.0f) + 0.25));
  const float w = static_cast<float>(static_cast<double>(t * 4.0f * 0.001f) + 0.5);
  EXPECT_EQ(r.v, t * -0.001953125f + w);
  // The downward scroll wraps every 512 ticks, the speeds every 0x20000.
  const AnimatedOffset wrapped = animated_offset_and_light(surface, 100 + 0x20000, 0.5f, 0);
  EXPECT_EQ(wrapped.u, r.u);
  EXPECT_EQ(wrapped.v, r.v);
  // Tick -1 wraps to the last step of each period, 511 of 512 and 131071 of 0x20000, instead of
  // going negative.
  const AnimatedOffset negative = animated_offset_and_light(surface, -1, 0, 0);
  EXPECT_EQ(negative.v,
            511.0f * -0.001953125f + static_cast<float>(static_cast<double>(131071.0f * 4.0f * 0.001f) + 0.5));
}

}  // namespace
}  // namespace loam
