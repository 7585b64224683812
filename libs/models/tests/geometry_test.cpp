/*
 * Checks the geometry used for block models: face directions and their rotation, the corners of
 * box faces, 3x3 matrix products, narrowing to float and the direction a quad is shaded by. Each
 * test calls the functions directly and compares exact values, which works for the vertices
 * because dividing these small integers by 16 is exact in binary floating point.
 */
#include "models/geometry.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testing/result_text.h"

namespace loam {
namespace {

TEST(Direction, NamesAndUnitsByCode) {
  // The position in this table is the direction's code, so the order of the rows is part of what
  // is tested.
  const std::array<std::pair<const char*, std::array<std::int32_t, 3>>, 6> table = {{
      {"down", {0, -1, 0}},
      {"up", {0, 1, 0}},
      {"north", {0, 0, -1}},
      {"south", {0, 0, 1}},
      {"west", {-1, 0, 0}},
      {"east", {1, 0, 0}},
  }};
  for (std::uint8_t code = 0; code < Direction::kCount; ++code) {
    const auto parsed = Direction::from_name(table[code].first);
    ASSERT_TRUE(parsed) << table[code].first;
    EXPECT_EQ(parsed->code, code);
    EXPECT_EQ(parsed->unit(), table[code].second);
  }
  EXPECT_EQ(Direction().code, 255);
  // Names must match exactly: neither case nor surrounding space is adjusted.
  for (const char* name : {"top", "North", " north", ""}) {
    EXPECT_EQ(testing::error_of(Direction::from_name(name)), fmt::format("unknown face direction {}", name));
  }
}

TEST(Geometry, RotateDirectionByQuarterTurns) {
  struct Case {
    Direction from;
    std::uint16_t x, y;
    Direction to;
  };
  // The x turn is applied before the y turn: Up with 90 and 90 goes to North and then to East,
  // while the reverse order would end at North. West lies on the x axis, so an x turn leaves it in
  // place.
  for (const Case& c : {
           Case{Direction::North, 0, 90, Direction::East},
           Case{Direction::Up, 90, 0, Direction::North},
           Case{Direction::Up, 90, 90, Direction::East},
           Case{Direction::West, 90, 0, Direction::West},
           Case{Direction::North, 0, 270, Direction::West},
           Case{Direction::Down, 180, 0, Direction::Up},
           Case{Direction::South, 270, 180, Direction::Down},
           Case{Direction::None, 90, 90, Direction::None},
       }) {
    EXPECT_EQ(geometry::rotate_direction(c.from, c.x, c.y), c.to) << c.from.name() << " x " << c.x << " y " << c.y;
  }
}

TEST(Geometry, RotationOutsideRightAnglesIsABrokenInvariant) {
  // Angles must be checked before they get here. BlockstateVariant::parse returns an ordinary
  // error for 45, but this call ends the process.
  EXPECT_DEATH(geometry::rotate_direction(Direction::North, 45, 0),
               "right-angle rotation preserves cardinal directions");
}

TEST(Geometry, BoxFaceVerticesCarryTheRectangleCornersInOrder) {
  // All inputs differ, so a swapped corner or axis shows up. Seen from outside, the vertices run
  // top left, bottom left, bottom right, top right, with u and v before x, y and z.
  const auto east = geometry::box_face_vertices(Direction::East, {1, 2, 3}, {13, 14, 15}, {100, 200, 300, 400});
  EXPECT_EQ(east[0], (ModelVertex{100 / 16.0f, 200 / 16.0f, 13 / 16.0f, 14 / 16.0f, 15 / 16.0f}));
  EXPECT_EQ(east[1], (ModelVertex{100 / 16.0f, 400 / 16.0f, 13 / 16.0f, 2 / 16.0f, 15 / 16.0f}));
  EXPECT_EQ(east[2], (ModelVertex{300 / 16.0f, 400 / 16.0f, 13 / 16.0f, 2 / 16.0f, 3 / 16.0f}));
  EXPECT_EQ(east[3], (ModelVertex{300 / 16.0f, 200 / 16.0f, 13 / 16.0f, 14 / 16.0f, 3 / 16.0f}));
}

TEST(Geometry, Mat3MulIsColumnMajor) {
  const Mat3f a = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const Mat3f b = {0, 1, 0, 0, 0, 1, 1, 0, 0};
  // Column j of a × b is a applied to column j of b; b's columns are the axes y, z, x.
  EXPECT_EQ(geometry::mat3_mul(a, b), (Mat3f{4, 5, 6, 7, 8, 9, 1, 2, 3}));
  // Applying a to the x axis returns its first column; reading the nine numbers by rows would give
  // {1, 4, 7}.
  EXPECT_EQ(geometry::mat3_apply(a, {1, 0, 0}), (Vec3f{1, 2, 3}));
  EXPECT_EQ(geometry::mat3_mul(geometry::kIdentity, a), a);
}

TEST(Geometry, RoundingToFloatOverflowsLikeIeee) {
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(geometry::round_to_f32(1e39), kInf);
  EXPECT_EQ(geometry::round_to_f32(-1e39), -kInf);
  // This value lies below the midpoint between the largest float and 2^128, so it rounds down to
  // that float. 0x1.ffffffp127 is exactly the midpoint, and the tie goes to infinity.
  EXPECT_EQ(geometry::round_to_f32(0x1.fffffe8p127), kMax);
  EXPECT_EQ(geometry::round_to_f32(-0x1.fffffe8p127), -kMax);
  EXPECT_EQ(geometry::round_to_f32(0x1.ffffffp127), kInf);
  EXPECT_EQ(geometry::round_to_f32(0.1), 0.1f);
  // NaN compares unequal even to itself, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(geometry::round_to_f32(std::nan(""))));
}

TEST(Geometry, ShadeDirectionOfADegenerateQuadIsUp) {
  // The box has no extent in x or z, so this face has no area and no normal to derive a direction
  // from.
  const auto line = geometry::box_face_vertices(Direction::North, {0, 0, 0}, {0, 16, 0}, {0, 0, 16, 16});
  EXPECT_EQ(geometry::shade_direction(line), Direction::Up);
  const auto south = geometry::box_face_vertices(Direction::South, {0, 0, 0}, {16, 16, 16}, {0, 0, 16, 16});
  EXPECT_EQ(geometry::shade_direction(south), Direction::South);
}

}  // namespace
}  // namespace loam
