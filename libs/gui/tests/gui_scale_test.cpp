/*
 * Checks how a window size becomes a GUI scale, how the scale cycles, and how a size is divided by
 * it, against tables of exact results.
 */
#include "gui/gui_scale.h"

#include <gtest/gtest.h>

#include <vector>

namespace loam {
namespace {

TEST(GuiScale, AutoScaleFitsThreeHundredTwentyByTwoHundredForty) {
  struct Case {
    std::uint32_t width, height, maximum;
    bool unicode;
    std::uint32_t expected;
  };
  // The fit is the smaller of width / 320 and height / 240, rounded down but at least 1: 1920 by
  // 1080 gives min(6, 4) = 4. A nonzero maximum caps it, and unicode then raises an odd result to
  // the next even one, so a cap of 3 still yields 4.
  const Case cases[] = {
      {1920, 1080, 0, false, 4}, {1920, 1080, 3, false, 3}, {1920, 1080, 3, true, 4}, {639, 480, 0, false, 1},
      {639, 480, 0, true, 2},    {640, 480, 0, false, 2},   {1280, 720, 0, false, 3}, {1280, 720, 0, true, 4},
      {1000, 750, 0, false, 3},  {1000, 750, 0, true, 4},   {200, 100, 0, false, 1},  {1920, 1080, 1, false, 1},
      {1920, 1080, 2, false, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gui_scale::auto_scale(c.width, c.height, c.maximum, c.unicode), c.expected)
        << c.width << "x" << c.height << " max " << c.maximum << " unicode " << c.unicode;
  }
}

TEST(GuiScale, NextScaleCyclesThroughTheFittingScales) {
  std::vector<std::uint32_t> seen{0};
  for (int i = 0; i < 4; ++i) seen.push_back(gui_scale::next_scale(1280, 720, seen.back()));
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 1, 2, 3, 0}));
  // A current scale above the largest fitting one, here 3, also wraps to 0.
  EXPECT_EQ(gui_scale::next_scale(1280, 720, 7), 0u);
  EXPECT_EQ(gui_scale::next_scale(300, 200, 0), 1u);
}

TEST(GuiScale, ScaledSizeRoundsUpAndNeverReachesZero) {
  EXPECT_EQ(gui_scale::scaled_size(1, 1, 3), std::pair(1u, 1u));
  EXPECT_EQ(gui_scale::scaled_size(1001, 750, 2), std::pair(501u, 375u));
  EXPECT_EQ(gui_scale::scaled_size(0, 0, 2), std::pair(1u, 1u));
  EXPECT_DEATH(gui_scale::scaled_size(10, 10, 0), "division by zero");
}

}  // namespace
}  // namespace loam
