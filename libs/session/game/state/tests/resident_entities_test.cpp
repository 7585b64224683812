/*
 * Lifts whatever is stuck inside one block to that block's top, for the player, falling blocks and
 * experience orbs alike. The player's position is relative to the world origin while the other
 * entities use absolute coordinates, so the test shifts the origin to tell the two apart. Entities
 * outside the block or in chunks that are not held must stay where they are.
 */
#include "session/game/state/resident_entities.h"

#include <gtest/gtest.h>

#include "session/entities/orbs.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::chunks_around_origin;
using testing::game_over;
using testing::WorldFixture;

TEST(PushEntitiesOutOfBlocks, LiftsThePlayerWithoutInterpolationFallingBlocksAndOrbs) {
  for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{3}}) {
    WorldFixture fixture(chunks_around_origin(1));
    LoadedGame game = game_over(fixture);
    // With this origin the player's x of 0.5 is absolute x 16.5, so the local block {0, 10, 0} is
    // the one the first orb and first falling block overlap.
    game.world.origin = {16, 0, 0};
    orbs::set_resident_chunks(game.orbs, {ChunkPos{1, 0}});
    spawn_experience_orbs(game.orbs, DVec3{16.5, 10.6, 0.5}, 1);  // its box reaches the block's top
    spawn_experience_orbs(game.orbs, DVec3{18.5, 10.6, 0.5}, 1);  // in the block beside
    ASSERT_EQ(game.orbs.orbs.size(), 2u);
    game.player.game_mode = static_cast<GameMode>(mode);
    game.player.position = {0.5, 10.5, 0.5};
    // Set apart from the current position, so the later equality proves that the lift overwrites
    // both ends of the interpolation.
    game.player.view.previous_position = {0.5, 9.0, 0.5};
    game.falling.blocks.push_back(FallingBlock{FallingBlock::Kind::Sand, {16.5, 10.2, 0.5}, 1});
    game.falling.blocks.push_back(FallingBlock{FallingBlock::Kind::Sand, {80.5, 10.2, 0.5}, 1});  // chunk not held
    push_entities_out_of_blocks(PushedEntities(game), {0, 10, 0});
    if (mode == 0) {
      EXPECT_DOUBLE_EQ(game.player.position[1], 11.0);
      EXPECT_EQ(game.player.view.previous_position, game.player.position);
      EXPECT_EQ(game.player.view.current_position, game.player.position);
      EXPECT_FLOAT_EQ(game.player.placement.y, 11.0f);
    } else {
      EXPECT_DOUBLE_EQ(game.player.position[1], 10.5) << "spectators are not lifted";
    }
    EXPECT_DOUBLE_EQ(game.falling.blocks[0].position[1], 11.0);
    EXPECT_DOUBLE_EQ(game.falling.blocks[1].position[1], 10.2);
    EXPECT_DOUBLE_EQ(game.orbs.orbs[0].position[1], 11.0);
    EXPECT_DOUBLE_EQ(game.orbs.orbs[1].position[1], 10.6);
  }
}

}  // namespace
}  // namespace loam
