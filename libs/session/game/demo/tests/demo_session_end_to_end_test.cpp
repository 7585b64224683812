/*
 * Plays one demo session through placing, breaking, poison, starvation and respawn, each stage
 * starting from the state the last one left. Inputs are queued with push_input and take effect in
 * the ticks that advance runs; results are read from the session and from the view it publishes.
 * Health, food and effects are written directly between stages to bring the next event close. The
 * order matters: the starvation stage counts on the poison having left a single point of health.
 */
#include <gtest/gtest.h>

#include "core/saturating.h"
#include "session/game/demo/session.h"
#include "session/game/demo/tests/session_test_support.h"
#include "session/game/tick/tick.h"

namespace loam {
namespace {

using testing::millis;

// A new demo world played through the client's calls only: inputs, advances and the published view.
TEST(DemoSessionEndToEnd, PlaceBreakPoisonStarveAndRespawn) {
  Session s = Session::new_demo();
  s.set_block_loot_tables(testing::self_dropping_loot({"stone"}));
  // A golden pickaxe, which breaks stone in four ticks on the ground.
  PlayerInventory::make_mut(s.inventory).main[3] = *ItemStack::make("voxelmoor:golden_pickaxe", 1, 1, NbtCompound{});

  // A full second holds twenty ticks of 50 ms, but this advance completes only five. Emptying the
  // accumulator afterwards drops any time left over, so that each later 50 ms advance runs exactly
  // one tick.
  s.advance({1, 0});
  EXPECT_EQ(s.driver.ticks_completed, 5u);
  s.driver.accumulator = {};

  s.push_input(input::Look{.yaw_change = 0.0f, .pitch_change = -0.9f});
  s.push_input(input::SelectHotbarSlot{.slot = 2});
  s.push_input(PlayerInput(InputKind::Use));
  s.advance(millis(50));
  EXPECT_EQ(s.world.block_at({0, 3, 4}), BlockKind::of(BlockKind::kStone));
  EXPECT_EQ(s.driver.published_view->inventory->main[2]->count, 63);
  const auto* shown = std::get_if<DemoWorldView>(&s.driver.published_view->world);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->revision, s.world.revision());

  s.push_input(input::SelectHotbarSlot{.slot = 3});
  s.push_input(PlayerInput(InputKind::Attack));
  // Three of the four ticks the stone needs: it must still stand, and the view must show the
  // mining. The next 50 ms is the fourth tick and breaks it.
  s.advance(millis(150));
  EXPECT_TRUE(s.world.block_at({0, 3, 4}).is_present());
  ASSERT_TRUE(s.driver.published_view->mining);
  s.advance(millis(50));
  EXPECT_FALSE(s.world.block_at({0, 3, 4}).is_present());
  ASSERT_EQ(s.items.items.size(), 1u);
  const DVec3& dropped = s.items.items[0].position;
  EXPECT_EQ((IVec3{saturating_floor(dropped[0]), saturating_floor(dropped[1]), saturating_floor(dropped[2])}),
            (IVec3{0, 3, 4}));
  EXPECT_EQ(s.items.items[0].stack.id, "voxelmoor:stone");
  s.push_input(PlayerInput(InputKind::StopBreaking));

  s.survival.health_and_food.health = 3.0f;
  s.survival.health_and_food.food_level = 17;
  s.player.effects.slot(EffectSlotId::Poison).effect = StatusEffect{100, 0};
  std::vector<std::int32_t> hurt_at;
  // The duration is read before the tick that counts it down, so 100 and 75 are the values at
  // which the poison hurt. Health goes 3, 2, 1 and then holds.
  for (int i = 0; i < 110; ++i) {
    const auto& poison = s.player.effects.slot(EffectSlotId::Poison).effect;
    const std::int32_t remaining = poison ? poison->duration : 0;
    const float before = s.survival.health_and_food.health;
    s.advance(millis(50));
    if (s.survival.health_and_food.health < before) hurt_at.push_back(remaining);
  }
  EXPECT_EQ(hurt_at, (std::vector<std::int32_t>{100, 75}));
  EXPECT_FALSE(s.driver.published_view->death);

  s.survival.experience.level = 20;
  s.survival.health_and_food.food_level = 0;
  s.survival.health_and_food.saturation = 0.0f;
  s.food_rules.difficulty = 3;
  // The bound of 200 ticks makes a player who never starves fail the assertion below instead of
  // looping forever.
  for (int i = 0; i < 200 && !s.dead(); ++i) s.advance(millis(50));
  ASSERT_TRUE(s.dead());
  EXPECT_EQ(s.survival.death.cause, DeathCause::Starvation);
  EXPECT_EQ(testing::orb_experience(s), 100);
  ASSERT_TRUE(s.driver.published_view->death);
  EXPECT_EQ(s.driver.published_view->death->state, DeathState::RespawnAvailable);
  const std::vector<SoundRecord> sounds = s.take_sound_events();
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.back().sound.view(), "entity.player.death");

  // Away from the start position, so the check below fails if respawning leaves the player in
  // place.
  s.player.position = {3.5, 3.0, -2.5};
  s.push_input(PlayerInput(InputKind::Respawn));
  s.advance(millis(50));
  EXPECT_FALSE(s.dead());
  EXPECT_FALSE(s.driver.published_view->death);
  EXPECT_EQ(s.player.position, (std::array<double, 3>{0.5, 3.0, 5.5}));
  EXPECT_EQ(s.driver.published_view->health_and_food.health, 20.0f);
  EXPECT_EQ(s.driver.published_view->health_and_food.food_level, 20);
  EXPECT_EQ(s.driver.published_view->player_view.current_position, s.player.position);
}

}  // namespace
}  // namespace loam
