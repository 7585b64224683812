/*
 * Opens the shared play world and checks the blocks, player height and light that it is expected
 * to start with.
 */
#include "app/tests/play_scenario.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

using testing::PlayScenario;
using testing::PlayWorldOptions;
namespace world = testing::play_world;

TEST(PlayScenario, ThePlayWorldOpensAsTheProgramOpensItAndThePlayerStandsOnTheGrass) {
  PlayScenario play;
  EXPECT_EQ(play.block_name({0, world::kGroundTop, 0}), "voxelmoor:grass_block");
  EXPECT_EQ(play.block_name({5, 10, 0}), "voxelmoor:water");
  EXPECT_EQ(play.block_name(world::kChest), "voxelmoor:chest");
  EXPECT_EQ(play.position()[1], world::kStandY);
  EXPECT_EQ(play.player().on_ground, 1);
  // Sky light runs from 0 to 15: full above the grass, none inside the closed room.
  EXPECT_EQ(play.sky_light({0, world::kStandY, 0}), 15);
  EXPECT_EQ(play.sky_light(world::kRoomCentre), 0);
}

}  // namespace
}  // namespace loam
