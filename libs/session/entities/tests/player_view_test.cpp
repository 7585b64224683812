#include "session/entities/player_view.h"

#include <gtest/gtest.h>

#include <array>

namespace loam {
namespace {

TEST(CraftingTableInReach, SquaredDistanceFromTheEyeToTheCube) {
  const std::array<double, 3> feet{0.5, 64.0, 0.5};                   // eye at 65.62
  EXPECT_TRUE(crafting_table_in_reach(feet, {8, 64, 0}, 0, false));   // 7.5 blocks: 56.25
  EXPECT_FALSE(crafting_table_in_reach(feet, {9, 65, 0}, 0, false));  // 8.5: 72.25 is not below
  EXPECT_TRUE(crafting_table_in_reach(feet, {9, 65, 0}, 0, true));
  EXPECT_FALSE(crafting_table_in_reach(feet, {10, 65, 0}, 0, true));  // 9.5
}

}  // namespace
}  // namespace loam
