/*
 * Pins the conventions of the vector code: matrices and quaternions apply their right-hand operand
 * first, and normalizing a zero vector gives zero.
 */
#include "core/vector_math.h"

#include <gtest/gtest.h>

#include <numbers>

namespace loam {
namespace {

TEST(VectorMathTest, MatricesActOnColumnVectors) {
  const Mat4 t = Mat4::translation({1, 2, 3});
  EXPECT_EQ((t * Vec4{1, 1, 1, 1}), (Vec4{2, 3, 4, 1}));
  EXPECT_EQ((t * Vec4{1, 1, 1, 0}), (Vec4{1, 1, 1, 0}));  // directions do not move
  Mat4 s = Mat4::identity();
  s.m[1][1] = 3;
  // The origin moves to (1, 2, 3), then its y is scaled by 3 to 6. In the swapped product below, y
  // = 1 is scaled to 3 before 2 is added, giving 5.
  EXPECT_EQ(transform_point(s * t, {0, 0, 0}), (Vec3{1, 6, 3}));  // t first
  EXPECT_EQ(transform_point(t * s, {0, 1, 0}), (Vec3{1, 5, 3}));
  EXPECT_EQ(Mat4::identity() * t, t);
}

TEST(VectorMathTest, Quaternions) {
  const Quat quarter = axis_angle({0, 0, 1}, std::numbers::pi_v<float> / 2);
  const Vec3 turned = rotate(quarter, {1, 0, 0});
  // Sine and cosine of a float half angle are rounded, so these results need a tolerance.
  EXPECT_NEAR(turned.x, 0, 1e-6);
  EXPECT_NEAR(turned.y, 1, 1e-6);
  const Vec3 twice = rotate(quarter * quarter, {1, 0, 0});
  EXPECT_NEAR(twice.x, -1, 1e-6);
  EXPECT_NEAR(twice.y, 0, 1e-6);
  EXPECT_EQ(rotate(Quat{}, {1, 2, 3}), (Vec3{1, 2, 3}));
  // b first, then a.
  const Quat about_x = axis_angle({1, 0, 0}, std::numbers::pi_v<float> / 2);
  const Vec3 ordered = rotate(about_x * quarter, {1, 0, 0});  // x → y → z
  EXPECT_NEAR(ordered.z, 1, 1e-6);
}

TEST(VectorMathTest, Normalized) {
  EXPECT_EQ(normalized({0, 0, 0}), (Vec3{0, 0, 0}));
  EXPECT_EQ(normalized({0, 3, 0}), (Vec3{0, 1, 0}));
  EXPECT_EQ(normalized({0, 3, 4}), (Vec3{0, 0.6f, 0.8f}));
}

}  // namespace
}  // namespace loam
