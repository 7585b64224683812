#include "session/entities/player_presence.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace loam {
namespace {

// A spectator raises events as no entity, a sneaking player as a sneaking one; the vibration carries
// the player's identity word for word, signed, and nothing while the player has none.
TEST(PlayerPresence, TheEventSourceFollowsModeSneakingAndIdentity) {
  PlayerState player;
  EXPECT_EQ(game_events::player_source(player).entity, 0);
  EXPECT_EQ(game_events::player_source(player).sneaking, 0);
  EXPECT_FALSE(game_events::player_entity(player).source);
  player.game_mode = GameMode::Spectator;
  player.actions.sneaking = 1;
  player.identity = std::array<std::uint32_t, 4>{1, 0xFFFFFFFFu, 3, 0x80000000u};
  const EventSource source = game_events::player_source(player);
  EXPECT_EQ(source.entity, 1);
  EXPECT_EQ(source.sneaking, 1);
  EXPECT_EQ(source.dampening, 0);
  const EventSourceEntity entity = game_events::player_entity(player);
  ASSERT_TRUE(entity.source);
  EXPECT_EQ(*entity.source, (VibrationEntityId{1, -1, 3, std::int32_t{-2147483647 - 1}}));
  EXPECT_FALSE(entity.projectile_owner);
}

// Placement sees the player at its position narrowed to floats, with its pose's box.
TEST(PlayerPresence, ThePlacerBoxIsThePlayersBoxInFloats) {
  PlayerState player;
  player.position = {1.5, 64.0, -2.25};
  player.pose = Pose::Crouching;
  const PlacerBox box = player_box_of(player);
  const PlacerBox expected = PlacerBox::of({1.5f, 64.0f, -2.25f}, Pose::Crouching);
  EXPECT_EQ(box.min, expected.min);
  EXPECT_EQ(box.max, expected.max);
}

}  // namespace
}  // namespace loam
