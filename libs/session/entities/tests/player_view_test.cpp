/*
 * Checks reach to a crafting table and the experience arithmetic behind the player's view.
 * add_points works on the view and the score in place and reports by its result whether the change
 * was accepted, so the cases start from copies and compare every part afterwards.
 */
#include "session/entities/player_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace loam {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(CraftingTableInReach, SquaredDistanceFromTheEyeToTheCube) {
  const std::array<double, 3> feet{0.5, 64.0, 0.5};                                // eye at 65.62
  EXPECT_TRUE(crafting_table_in_reach(feet, {8, 64, 0}, Pose::Standing, false));   // 7.5 blocks: 56.25
  // The cubes at y = 65 contain the eye's height and its z, so the distance is along x alone: 9 -
  // 0.5 = 8.5.
  EXPECT_FALSE(crafting_table_in_reach(feet, {9, 65, 0}, Pose::Standing, false));  // 8.5: 72.25 is not below
  EXPECT_TRUE(crafting_table_in_reach(feet, {9, 65, 0}, Pose::Standing, true));
  EXPECT_FALSE(crafting_table_in_reach(feet, {10, 65, 0}, Pose::Standing, true));  // 9.5
}

TEST(ExperienceAddPoints, LevelsFollowTheProgress) {
  struct Case {
    std::string name;
    ExperienceView before;
    std::int32_t score;
    std::int32_t points;
    ExperienceView after;
    std::int32_t score_after;
  };
  // Views are progress, level and total. Taking 1 point at the start of level 1 falls back into
  // level 0, which needs 7, and leaves 6/7. The total stops at 0, but the score may go negative:
  // 40 - 1000 = -960.
  const std::vector<Case> cases = {
      {"seven points make level 1", {0.0f, 0, 0}, 0, 7, {0.0f, 1, 7}, 7},
      {"six points stay below", {0.0f, 0, 0}, 0, 6, {6.0f / 7.0f, 0, 6}, 6},
      {"removing more than held", {0.5f, 2, 20}, 40, -1000, {0.0f, 0, 0}, -960},
      {"one level down", {0.0f, 1, 7}, 7, -1, {1.0f - 1.0f / 7.0f, 0, 6}, 6},
      // Totals and the score saturate instead of wrapping.
      {"total and score saturate", {0.0f, 40, kMax - 1}, kMax - 1, 5, {5.0f / 202.0f, 40, kMax}, kMax},
  };
  for (const Case& c : cases) {
    ExperienceView xp = c.before;
    std::int32_t score = c.score;
    ASSERT_TRUE(Experience::add_points(xp, score, c.points)) << c.name;
    EXPECT_EQ(xp.level, c.after.level) << c.name;
    EXPECT_FLOAT_EQ(xp.progress, c.after.progress) << c.name;
    EXPECT_EQ(xp.total, c.after.total) << c.name;
    EXPECT_EQ(score, c.score_after) << c.name;
  }
}

TEST(ExperienceAddPoints, BrokenRecordsAndEndlessClimbsChangeNothing) {
  const std::vector<std::pair<ExperienceView, std::int32_t>> cases = {
      {{std::nanf(""), 0, 0}, 1},
      {{0.0f, -1, 0}, 1},
      {{std::numeric_limits<float>::infinity(), 3, 0}, 1},
      {{0.0f, 0, 0}, kMax},  // more than 4096 levels at once
  };
  for (const auto& [before, points] : cases) {
    ExperienceView xp = before;
    std::int32_t score = 3;
    EXPECT_FALSE(Experience::add_points(xp, score, points));
    // Progress is not compared, since NaN is never equal to itself.
    EXPECT_EQ(xp.level, before.level);
    EXPECT_EQ(xp.total, before.total);
    EXPECT_EQ(score, 3);
  }
  // The cost per level rises by 2 up to level 15, then by 5: 37 + 15 * 5 = 112 at level 30.
  EXPECT_EQ(Experience::points_needed(14), 35);
  EXPECT_EQ(Experience::points_needed(15), 37);
  EXPECT_EQ(Experience::points_needed(30), 112);
  // The cost at this level does not fit in 32 bits, so there is no answer instead of a wrapped
  // one.
  EXPECT_EQ(Experience::points_needed(kMax), std::nullopt);
}

}  // namespace
}  // namespace loam
