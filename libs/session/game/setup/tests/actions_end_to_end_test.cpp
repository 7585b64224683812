/*
 * Plays one death from the fatal tick to the first tick alive again, through whole frames instead
 * of direct calls to the death and respawn steps. Four frames follow each other on one game, so
 * each block of checks depends on the state the frame before it left.
 */
#include <gtest/gtest.h>

#include "session/game/player/tests/respawn_test_support.h"
#include "session/game/setup/player_restore.h"
#include "session/game/state/restore.h"
#include "session/game/state/tests/actions_test_support.h"

namespace loam {
namespace {

using testing::ActionGame;
using testing::stack_of;

TEST(ActionsEndToEnd, APlayerDiesDropsEverythingAndRespawnsAtTheWorldSpawn) {
  ActionGame t = ActionGame::make();
  testing::give_world_spawn(t.game, testing::respawn_point(10, 64, -5));
  // Starving on hard with half a heart: the first tick's food step kills.
  t.game.opening_rules.food_rules.difficulty = 3;
  restore::restore_health_and_food(t.game.driver, t.game.setup, t.game.survival,
                                   HealthAndFood{1.0f, 20.0f, 0.0f, 300, 0, 0.0f, 0.0f, 79, 0});
  restore::restore_experience(t.game.survival, t.game.driver, 0.25f, 20, 500);
  t.hold(stack_of("voxelmoor:stone", 12));
  t.inv().main[5] = stack_of("voxelmoor:stick", 2);
  // Exactly one tick long, so each advance runs one tick and the counter checks can go up by one.
  const FrameDuration one_tick{0, kTickNanos};

  t.game.advance_frame(one_tick);
  EXPECT_EQ(t.game.driver.ticks_completed, 1u);
  EXPECT_EQ(t.game.survival.death.state, DeathState::RespawnAvailable);
  // Level 20 would give 7 * 20 = 140; the drop is capped at 100.
  EXPECT_EQ(t.orb_experience(), 100);
  EXPECT_TRUE(t.orbs_at(DVec3{0.5, 64.0, 0.5}));
  const std::vector<ItemStack> scattered = t.dropped();
  ASSERT_EQ(scattered.size(), 2u);
  EXPECT_EQ(scattered[0].count, 12);
  EXPECT_EQ(scattered[1].id, "voxelmoor:stick");

  t.push(input::Movement{InputKind::Movement, 1, 1.0f, 0.0f});
  t.game.advance_frame(one_tick);
  EXPECT_EQ(t.game.driver.ticks_completed, 2u);
  EXPECT_EQ(t.orb_experience(), 100);  // the dead path leaves the orbs under the player
  EXPECT_EQ(t.game.player.actions.movement_input, MovementInput{});
  // Still the 1 from the fatal tick: a dead tick does not count as alive.
  EXPECT_EQ(t.game.player.actions.ticks_alive, 1);

  t.push(PlayerInput(InputKind::Respawn));
  t.game.advance_frame(one_tick);
  EXPECT_EQ(t.game.driver.ticks_completed, 3u);
  EXPECT_EQ(t.game.survival.death.state, DeathState::Alive);
  const IVec3& origin = t.game.world.origin;
  EXPECT_EQ(origin.x, 0);
  // Block z -5 lies in chunk -1, whose corner is at -16.
  EXPECT_EQ(origin.z, -16);
  const std::array<double, 3>& p = t.game.player.position;
  // Positions are relative to the origin, so it is added back: z is 11.5 - 16 = -4.5, the middle
  // of block -5.
  EXPECT_EQ((DVec3{p[0] + origin.x, p[1] + origin.y, p[2] + origin.z}), (DVec3{10.5, 64.0, -4.5}));
  EXPECT_EQ(t.game.survival.health_and_food.health, 20.0f);
  EXPECT_FALSE(t.game.published_view()->death);
  EXPECT_EQ(t.game.published_view()->tick_counter, 3u);

  t.game.advance_frame(one_tick);  // alive again: the inputs run
  EXPECT_EQ(t.game.driver.ticks_completed, 4u);
  // The respawn set the count back to 0 and this tick adds the first 1.
  EXPECT_EQ(t.game.player.actions.ticks_alive, 1);
  EXPECT_EQ(t.orb_experience(), 100);
}

}  // namespace
}  // namespace loam
