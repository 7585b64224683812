#include "session/entities/player_state.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

// The window is kept at its maximum of 10 ticks, but the answer is the asked length.
TEST(SprintWindow, KeptAtItsMaximum) {
  PlayerState player;
  EXPECT_EQ(set_sprint_window(player, 200), 200);
  EXPECT_EQ(player.sprint_window, 10);
  EXPECT_EQ(set_sprint_window(player, 4), 4);
  EXPECT_EQ(player.sprint_window, 4);
}

}  // namespace
}  // namespace loam
