/*
 * Checks the world border: its bounds at a given time, the column a spawn falls back to when it
 * lies outside, and whether a box fits within. Bounds are worked out first and then passed to the
 * other two checks. Errors are compared by their text, so rewording a message breaks these tests.
 */
#include "session/entities/world_border.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace loam {
namespace {

// With the defaults the border is centred on 0 and does not move; a positive lerp_time makes the
// size run towards lerp_target.
WorldBorder border(double size, std::int64_t lerp_time = 0, double lerp_target = 0, double cx = 0, double cz = 0) {
  WorldBorder b;
  b.center_x = cx;
  b.center_z = cz;
  b.size = size;
  b.lerp_time = lerp_time;
  b.lerp_target = lerp_target;
  return b;
}

// An empty string stands for success.
std::string world_border_error_of(const Result<BorderBounds>& r) { return r ? std::string() : r.error().to_string(); }

TEST(WorldBorderBounds, SizeFollowsTheLerpFromTheTickBefore) {
  struct Case {
    std::uint64_t time;
    double size;
  };
  // Time 51 uses 50 elapsed ticks: 10 + 10 * 50 / 100 = 15. Time 0 must not wrap below zero in the
  // unsigned count, and at time 100 the target is already reached exactly.
  for (const Case& c : {Case{0, 10}, Case{1, 10}, Case{51, 15}, Case{100, 20}, Case{5000, 20}}) {
    const BorderBounds b = world_border_bounds(border(10, 100, 20), c.time).value();
    EXPECT_EQ(b, (BorderBounds{-c.size / 2, c.size / 2, -c.size / 2, c.size / 2})) << c.time;
  }
}

TEST(WorldBorderBounds, ClampsAndRefuses) {
  EXPECT_EQ(world_border_bounds(border(1e9), 0).value(), (BorderBounds{-29999984, 29999984, -29999984, 29999984}));
  EXPECT_EQ(world_border_bounds(border(0, 0, 0, 3.5, -2), 0).value(), (BorderBounds{3.5, 3.5, -2, -2}));
  // Size -4 would put the lower bound at 2 and the upper at -2.
  EXPECT_EQ(world_border_error_of(world_border_bounds(border(-4), 0)), "world border has invalid bounds");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(world_border_error_of(world_border_bounds(border(nan), 0)), "world border contains a non-finite value");
  EXPECT_EQ(world_border_error_of(world_border_bounds(border(10, 0, 0, inf), 0)), "world border contains a non-finite value");
  // Finite ends whose difference overflows.
  EXPECT_EQ(world_border_error_of(world_border_bounds(border(-1.7e308, 100, 1.7e308), 60)), "world border size is not finite");
}

TEST(SpawnColumnWithinBorder, InsideKeepsTheSpawnOutsideTakesTheFlooredCentre) {
  const BorderBounds b{-10, 10, -10, 10};
  // The lower bound belongs to the border: z = -10 is still inside.
  EXPECT_EQ(spawn_column_within_border({9, 64, -10}, b, 0.5, 0.5).value(), (BorderColumn{9, -10, false}));
  // The centre is floored, not truncated: -3.2 becomes -4.
  EXPECT_EQ(spawn_column_within_border({10, 64, 0}, b, 2.7, -3.2).value(), (BorderColumn{2, -4, true}))
      << "the upper bound is outside";
  // A border of size 0 holds no point at all.
  const BorderBounds empty = world_border_bounds(border(0, 0, 0, 5.5, 5.5), 0).value();
  // The flag says moved even though the centre's column equals the spawn's.
  EXPECT_EQ(spawn_column_within_border({5, 0, 5}, empty, 5.5, 5.5).value(), (BorderColumn{5, 5, true}));

  const auto refused = [](const Result<BorderColumn>& r) { return r ? std::string() : r.error().to_string(); };
  EXPECT_EQ(refused(spawn_column_within_border({0, 0, 0}, b, 3e9, 0)), "") << "the centre is read only when moving";
  // 3e9 does not fit a 32-bit block coordinate.
  EXPECT_EQ(refused(spawn_column_within_border({20, 0, 0}, b, 3e9, 0)), "world border center is out of range");
  EXPECT_EQ(refused(spawn_column_within_border({0, 0, 0}, BorderBounds{1, 0, 0, 1}, 0, 0)),
            "world border has invalid bounds");
}

TEST(BoxWithinBorder, TestsTheHorizontalCornersOnly) {
  const BorderBounds b{-10, 10, -10, 10};
  // Here the upper bound is allowed, unlike for a spawn column, and the height plays no part.
  EXPECT_TRUE(box_within_border(b, Aabb{{-10, -500, -10}, {10, 500, 10}})) << "touching the upper bound";
  EXPECT_FALSE(box_within_border(b, Aabb{{-10.5, 0, 0}, {-9.5, 1, 1}}));
  EXPECT_FALSE(box_within_border(b, Aabb{{0, 0, 0}, {10.1, 1, 1}}));
}

}  // namespace
}  // namespace loam
