/*
 * Pins down the numbers derived for drawing a player: the interpolated eye and field of view, the
 * bob matrix, the hand's equip offset, the mining stage, the underwater fraction and the eye
 * height of a pose. Inputs are built by hand and most results are compared exactly, so even a
 * change in the order of float operations can fail a test. Fractions outside 0 to 1, and NaN, are
 * part of the contract.
 */
#include "session/entities/published_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/sine_table.h"

namespace loam {
namespace {

// NaN compares false with both bounds, so an ordinary clamp would let it through; the tests expect
// it to act as fraction 0.
constexpr float kPublishedViewNaN = std::numeric_limits<float>::quiet_NaN();

PlayerView moving_view() {
  PlayerView v;
  v.previous_position = {1.0, 64.0, -2.0};
  v.current_position = {2.0, 65.0, -4.0};
  v.previous_eye_height = 1.5f;  // values exact in binary, so the expectations below are exact
  v.current_eye_height = 1.25f;
  v.previous_fov = 1.0f;
  v.current_fov = 1.25f;
  return v;
}

TEST(PlayerView, FractionIsClampedWithNaNAsZero) {
  const PlayerView v = moving_view();
  struct Case {
    float t;
    std::array<double, 3> eye;
    float fov;
  };
  // Fraction 1.5 acts as 1, so the eye is 65 + 1.25 = 66.25. Fraction 0.5 gives position 64.5 plus
  // eye height 1.375.
  const Case cases[] = {
      {1.5f, {2.0, 66.25, -4.0}, 1.25f},
      {-0.5f, {1.0, 65.5, -2.0}, 1.0f},
      {kPublishedViewNaN, {1.0, 65.5, -2.0}, 1.0f},
      {0.5f, {1.5, 64.5 + 1.375, -3.0}, 1.125f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(v.eye_position(c.t), c.eye) << c.t;
    EXPECT_EQ(v.fov_modifier(c.t), c.fov) << c.t;
  }
}

TEST(PlayerView, AtRestTheEyeIsThePositionRaisedByTheEyeHeight) {
  PlayerView v;
  v.previous_position = v.current_position = {0.25, 70.0, 8.5};
  v.previous_eye_height = v.current_eye_height = 0.4f;
  // The sum widens 0.4f to double; writing 0.4 instead would miss the exact comparison.
  for (float t : {0.0f, 0.3f, 1.0f}) EXPECT_EQ(v.eye_position(t), (std::array<double, 3>{0.25, 70.0 + 0.4f, 8.5}));
}

TEST(PlayerView, BobTransformAtRestIsTheIdentity) {
  const PlayerView v;
  const auto m = v.bob_transform(0.7f);
  for (std::size_t c = 0; c < 4; ++c) {
    for (std::size_t r = 0; r < 4; ++r) EXPECT_EQ(m[c][r], c == r ? 1.0f : 0.0f) << c << "," << r;
  }
}

TEST(PlayerView, BobTransformTranslatesThenTiltsByTheTableSines) {
  PlayerView v;
  v.previous_walk = 0.2f;
  v.current_walk = 0.5f;
  v.previous_bob = v.current_bob = 0.1f;
  const float t = 1.0f;
  // The walk runs on past its current value: 0.5 + 0.3 * 1 = 0.8 at fraction 1, then negated and
  // turned into a half-turn angle.
  const float g = -(0.5f + (0.5f - 0.2f) * t) * 3.1415927f;
  const float h = 0.1f;
  const auto m = v.bob_transform(t);
  // The translation column carries the bob offsets untouched by the rotations applied after it.
  EXPECT_EQ(m[3][0], sine_table::sin_f64(g) * h * 0.5f);
  // The negated absolute value means the bob can only lower the view.
  EXPECT_EQ(m[3][1], -std::abs(sine_table::cos_f64(g) * h));
  EXPECT_EQ(m[3][2], 0.0f);
  // The z rotation by sin g * h * 3 degrees shows in the upper-left block.
  const float roll = sine_table::sin_f64(g) * h * 3.0f * 0.017453292f;
  EXPECT_FLOAT_EQ(m[0][0], std::cos(roll));
  EXPECT_FLOAT_EQ(m[0][1], std::sin(roll));
  EXPECT_EQ(m[3][3], 1.0f);
}

TEST(HandAnimation, EquipOffsetInterpolatesAndClamps) {
  const HandEquip rising{0.0f, 1.0f};
  // The pair is what remains and what is reached: a quarter of the way from 0 to 1 gives 0.75 and
  // 0.25.
  EXPECT_EQ(HandAnimation::equip_offset(rising, 0.25f), (std::pair{0.75f, 0.25f}));
  EXPECT_EQ(HandAnimation::equip_offset(rising, 2.0f), (std::pair{0.0f, 1.0f}));
  EXPECT_EQ(HandAnimation::equip_offset(rising, kPublishedViewNaN), (std::pair{1.0f, 0.0f}));
}

TEST(PublishedView, MiningStageAndUnderwaterFraction) {
  struct Stage {
    float progress;
    std::uint8_t stage;
  };
  for (const Stage& s : {Stage{0.05f, 0}, Stage{0.35f, 3}, Stage{0.99f, 9}, Stage{5.0f, 9}, Stage{-1.0f, 0},
                         Stage{kPublishedViewNaN, 0}}) {
    // Tenths are cut off, not rounded, and held to 0 through 9: 0.35 gives 3 and 5.0 gives 9.
    EXPECT_EQ(published_view::mining_stage(s.progress), s.stage) << s.progress;
  }
  EXPECT_EQ(published_view::underwater_fraction(false, 600), 0.0f);
  EXPECT_EQ(published_view::underwater_fraction(true, 600), 1.0f);
  // The first 100 ticks climb linearly to 0.6 and the next 500 add the other 0.4, so 350 ticks
  // give 0.6 + 0.4 * 250 / 500 = 0.8.
  EXPECT_EQ(published_view::underwater_fraction(true, 50), 0.6f * 0.5f);
  EXPECT_EQ(published_view::underwater_fraction(true, 100), 0.6f);
  EXPECT_EQ(published_view::underwater_fraction(true, 350), 0.6f + 0.4f * (250.0f / 500.0f));
}

TEST(PublishedView, EyeHeightsOfThePoses) {
  EXPECT_EQ(pose_eye_height(Pose::Standing), 1.62f);
  EXPECT_EQ(pose_eye_height(Pose::Crouching), 1.27f);
  EXPECT_EQ(pose_eye_height(Pose::Crawling), 0.4f);
  EXPECT_EQ(pose_eye_height(Pose::Swimming), 0.4f);
}

}  // namespace
}  // namespace loam
