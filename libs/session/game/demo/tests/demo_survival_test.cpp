/*
 * Checks how the demo player is hurt, affected by status effects, killed and stripped of
 * belongings. Each test writes the wanted state into a fresh session, then runs whole ticks or
 * calls a single step of demo_tick or demo_survival, and reads back the fields and the drained
 * sound queue. A hurt has two halves: hurt_player settles the health, and hurt_feedback adds
 * exhaustion, sounds and knockback from its result. A death has two as well: record_death sets the
 * cause and the Dead state, and death_drops later scatters the stacks and orbs and makes the
 * respawn available.
 */
#include "session/game/demo/demo_survival.h"

#include <gtest/gtest.h>

#include <limits>

#include "session/game/demo/demo_tick.h"
#include "session/game/demo/demo_travel.h"
#include "session/game/demo/session.h"
#include "session/game/demo/tests/session_test_support.h"
#include "testing/demo_data.h"

namespace loam {
namespace {

using testing::orb_experience;
using testing::run_ticks;

// Taking the events empties the queue, so a second call sees only sounds queued since the first.
// The names are copied into strings because the records are gone once the loop ends.
std::vector<std::string> sound_names(Session& s) {
  std::vector<std::string> names;
  for (const SoundRecord& r : s.take_sound_events()) names.emplace_back(r.sound.view());
  return names;
}

TEST(DemoSurvival, PoisonActsOnItsPeriodAndNeverBelowOneHealth) {
  Session s = Session::new_demo();
  s.survival.health_and_food.health = 3.0f;
  s.survival.health_and_food.food_level = 17;  // no natural healing in between
  s.player.effects.slot(EffectSlotId::Poison).effect = StatusEffect{100, 0};
  std::vector<std::int32_t> hurt_at;
  // Poison acts at durations 100 and 75, taking health from 3 to 2 to 1; the later periods, at 50
  // and 25, find it at 1 and take nothing. The duration is read before the tick because the tick
  // counts it down. 110 ticks outlast the effect, so its slot must be empty at the end.
  for (int i = 0; i < 110; ++i) {
    const std::int32_t remaining = s.player.effects.slot(EffectSlotId::Poison).effect
                                       ? s.player.effects.slot(EffectSlotId::Poison).effect->duration
                                       : 0;
    const float before = s.survival.health_and_food.health;
    s.tick();
    if (s.survival.health_and_food.health < before) hurt_at.push_back(remaining);
  }
  EXPECT_EQ(hurt_at, (std::vector<std::int32_t>{100, 75}));
  EXPECT_EQ(s.survival.health_and_food.health, 1.0f);
  EXPECT_FALSE(s.player.effects.slot(EffectSlotId::Poison).effect);
  EXPECT_FALSE(s.dead());
}

TEST(DemoSurvival, RegenerationPeriodShrinksWithTheAmplifier) {
  Session s = Session::new_demo();
  s.survival.health_and_food.health = 10.0f;
  s.survival.health_and_food.food_level = 17;
  // At amplifier 6 the period is down to a single tick: three ticks heal 10 to 13. The infinite
  // duration keeps the effect from ending during the run.
  s.player.effects.slot(EffectSlotId::Regeneration).effect = StatusEffect{kInfiniteEffectDuration, 6};
  run_ticks(s, 3);
  EXPECT_EQ(s.survival.health_and_food.health, 13.0f);
}

TEST(DemoSurvival, AKillingHurtQueuesTheHurtThenTheDeathSoundWithTheirOwnPitches) {
  Session s = Session::new_demo();
  // Magic bypasses armour and knocks back in this data.
  s.set_enchantments(testing::demo_damage_data());
  s.survival.health_and_food.health = 1.0f;
  Result<DemoHurt> hurt = demo_survival::hurt_player(s, "voxelmoor:magic");
  ASSERT_TRUE(hurt);
  // Copied after the hurt and before its feedback, so that the replay below starts at the same
  // state as the sounds' own draws. Any extra draw from this generator inside hurt_feedback would
  // shift the expected pitches.
  const Lcg48Random before = s.randoms[1];
  demo_survival::hurt_feedback(s, "voxelmoor:magic", *hurt);
  const std::vector<SoundRecord> sounds = s.take_sound_events();
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].sound.view(), "entity.player.hurt");
  EXPECT_EQ(sounds[1].sound.view(), "entity.player.death");
  Lcg48Random replay = before;
  // Each pitch takes two draws, the hurt sound's pair before the death sound's. They are drawn
  // into named values first because the two calls in one subtraction could run in either order.
  const float a1 = replay.next_float(), a2 = replay.next_float();
  const float b1 = replay.next_float(), b2 = replay.next_float();
  EXPECT_EQ(sounds[0].pitch, 1.0f + (a1 - a2) * 0.2f);
  EXPECT_EQ(sounds[1].pitch, 1.0f + (b1 - b2) * 0.2f);
  EXPECT_NE(s.player.motion, (std::array<double, 3>{}));

  // Inside the invulnerability time: exhaustion only, no sound, no knockback.
  s.survival.health_and_food.health = 10.0f;
  // Clears the knockback of the first hurt, so that a zero motion after each of the next two calls
  // shows that neither pushed the player.
  s.player.motion = {};
  demo_survival::hurt_feedback(s, "voxelmoor:in_fire", DemoHurt{1.0f, true, false});
  EXPECT_TRUE(s.take_sound_events().empty());
  EXPECT_FLOAT_EQ(s.survival.health_and_food.exhaustion, 0.1f);
  EXPECT_EQ(s.player.motion, (std::array<double, 3>{}));

  // A type without knockback still sounds.
  s.set_enchantments(testing::demo_damage_data({.no_knockback = {"voxelmoor:magic"}}));
  demo_survival::hurt_feedback(s, "voxelmoor:magic", DemoHurt{1.0f, true, true});
  EXPECT_EQ(sound_names(s), std::vector<std::string>{"entity.player.hurt"});
  EXPECT_EQ(s.player.motion, (std::array<double, 3>{}));
}

// A hurt that can't be worked out comes back as an error; the tick prints it, leaves the health
// alone and still counts as completed. One tick is enough here, because poison with a duration of
// 100 acts at once.
TEST(DemoSurvival, AFailedHurtIsReportedAndPlayGoesOn) {
  Session s = Session::new_demo();
  // Data without a damage type tag that every hurt asks about.
  s.set_enchantments(testing::demo_damage_data({.bypasses_cooldown = false}));
  s.survival.health_and_food.health = 5.0f;
  s.player.effects.slot(EffectSlotId::Poison).effect = StatusEffect{100, 0};
  ::testing::internal::CaptureStderr();
  s.tick();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("player poison damage: damage type tag is missing"), std::string::npos);
  EXPECT_EQ(s.survival.health_and_food.health, 5.0f);
  EXPECT_EQ(s.driver.ticks_completed, 1u);
}

TEST(DemoSurvival, DeathOrbsAreSevenPerLevelClampedToAHundred) {
  // Level 3 gives 21, and level 20 gives 140, cut to 100. A negative level gives nothing. The
  // largest level times seven doesn't fit in 32 bits, so the limit must hold without the product
  // wrapping round.
  const std::vector<std::pair<std::int32_t, std::int32_t>> cases = {
      {0, 0}, {3, 21}, {20, 100}, {-5, 0}, {std::numeric_limits<std::int32_t>::max(), 100}};
  for (const auto& [level, orbs] : cases) {
    Session s = Session::new_demo();
    s.survival.experience.level = level;
    demo_survival::record_death(s, DeathCause::Starvation);
    demo_tick::death_drops(s);
    demo_tick::death_drops(s);  // once per death
    EXPECT_EQ(orb_experience(s), orbs) << level;
  }
  // A spectator leaves no orbs, even at a level that would give the full hundred.
  Session s = Session::new_demo();
  s.player.game_mode = GameMode::Spectator;
  s.survival.experience.level = 20;
  demo_survival::record_death(s, DeathCause::Starvation);
  demo_tick::death_drops(s);
  EXPECT_TRUE(s.orbs.orbs.empty());
}

// A player who dies with a stack in the crafting grid of the open inventory screen gets it back into
// the emptied slots when the screen closes; the death must still become ready.
TEST(DemoSurvival, ADeathIsReadyEvenWhenStacksWentBackIntoTheEmptiedSlots) {
  Session s = Session::new_demo();
  {
    // The reference lives only in this block; the death steps change the inventory, so the later
    // checks read it afresh through the session.
    PlayerInventory& inv = PlayerInventory::make_mut(s.inventory);
    ASSERT_TRUE(inv.toggle_screen());
    inv.crafting_grid[0] = ItemStack::make("voxelmoor:oak_log", 2, 64, NbtTag(NbtCompound{}));
  }
  demo_survival::record_death(s, DeathCause::Starvation);
  EXPECT_EQ(s.survival.death.state, DeathState::Dead);
  demo_tick::death_drops(s);
  // The respawn can't wait for an empty inventory: the returned logs are in slot 0 by now, and
  // waiting would leave the player dead for good.
  EXPECT_EQ(s.survival.death.state, DeathState::RespawnAvailable);
  // The three starter stacks, scattered round the player; the stack that went back is not thrown.
  ASSERT_EQ(s.items.items.size(), 3u);
  EXPECT_EQ(s.items.items[0].stack.id, "voxelmoor:grass_block");
  for (const ItemEntity& item : s.items.items) {
    EXPECT_EQ(item.motion[1], static_cast<double>(0.2f)) << item.stack.id;  // a scatter's lift, not a throw's
    EXPECT_FALSE(item.owner);
  }
  ASSERT_TRUE(s.inventory->main[0]);
  EXPECT_EQ(s.inventory->main[0]->id, "voxelmoor:oak_log");
  ASSERT_TRUE(s.last_death);
  EXPECT_EQ(s.last_death->position, (IVec3{0, 3, 5}));

  // Running again for the same death changes nothing.
  demo_tick::death_drops(s);
  EXPECT_EQ(s.items.items.size(), 3u);
}

// The drain is all or nothing. When it fails, the stacks stay in their slots and no item is
// thrown, so nothing is lost or doubled; the failure is counted and the state stays Dead rather
// than offering a respawn.
TEST(DemoSurvival, AFailedDrainKeepsTheInventoryAndSaysWhy) {
  Session s = Session::new_demo();
  // A carried stack with no screen open has nowhere safe to go.
  PlayerInventory::make_mut(s.inventory).carried = ItemStack::make("voxelmoor:dirt", 1, 64, NbtTag(NbtCompound{}));
  demo_survival::record_death(s, DeathCause::Starvation);
  ::testing::internal::CaptureStderr();
  demo_tick::death_drops(s);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "cannot safely process player death: closed container has unhandled items\n");
  EXPECT_EQ(s.survival.death.drops_failed, 1);
  EXPECT_EQ(s.survival.death.state, DeathState::Dead);
  EXPECT_TRUE(s.inventory->main[2]);
  EXPECT_TRUE(s.items.items.empty());
}

TEST(DemoSurvival, MovementSpeedsAreRecomputedOnlyWhenTheirEffectsChange) {
  Session s = Session::new_demo();
  const travel::MovementSpeeds plain = travel::demo_movement_speeds(s.player);
  EXPECT_FLOAT_EQ(plain.walk, 0.1f);
  EXPECT_GT(plain.sprint, plain.walk);
  (*s.player.movement_speed_cache)[0] = 42.0f;  // a cached pair comes back as it is
  EXPECT_EQ(travel::demo_movement_speeds(s.player).walk, 42.0f);
  s.player.effects.slot(EffectSlotId::Speed).effect = StatusEffect{100, 1};
  EXPECT_GT(travel::demo_movement_speeds(s.player).walk, plain.walk);
  // Needed beside the check above, since a stale 42 is also greater than the plain walking speed.
  EXPECT_NE(travel::demo_movement_speeds(s.player).walk, 42.0f);
}

// Both cases fall 3.5 blocks, half a block too far. For 3 points the multiplier is 3 / 0.5 = 6,
// and for 20 points it is 40, which takes the whole of a full health bar.
TEST(DemoSurvival, FallDamagePlaysTheFallSoundsAndMayKill) {
  for (const auto& [damage, first] : std::vector<std::pair<float, std::string>>{{3.0f, "entity.player.small_fall"},
                                                                                {20.0f, "entity.player.big_fall"}}) {
    Session s = Session::new_demo();
    // 0.5 past the safe fall distance: the multiplier makes it `damage` points.
    s.survival.fall_damage.fall_damage_multiplier = AttributeInstance{static_cast<double>(damage) / 0.5, {}};
    s.player.on_ground = true;
    s.player.fall_distance = 3.5;
    demo_tick::fall_and_landing(s, 0.0);
    const std::vector<SoundRecord> sounds = s.take_sound_events();
    // At least two, not exactly two: the sounds of the hurt itself follow the fall and the block
    // sound.
    ASSERT_GE(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].sound.view(), first);
    EXPECT_EQ(sounds[1].sound.view(), "block.grass.fall");
    EXPECT_EQ(sounds[1].volume, 0.5f);
    EXPECT_EQ(sounds[1].pitch, 0.75f);
    EXPECT_EQ(s.dead(), damage >= 20.0f);
    if (s.dead()) {
      EXPECT_EQ(s.survival.death.cause, DeathCause::Fall);
    }
    // The landing uses the distance up, so the same fall can't be charged again on the next tick.
    EXPECT_EQ(s.player.fall_distance, 0.0);
  }
}

}  // namespace
}  // namespace loam

namespace loam {
namespace {

// Amplifier 1 costs 0.005 times 2, or 0.01, a step. Two steps make 0.02, and the third adds
// nothing because the effect is over. Mode 1 pays no exhaustion, yet its effects run out just the
// same, in the breathing slots too.
TEST(DemoSurvival, HungerTiresOnlyPlayersWhoGetHungryAndAllEffectsCountDown) {
  for (const auto& [mode, exhaustion] : std::vector<std::pair<std::uint8_t, float>>{{0, 0.02f}, {1, 0.0f}}) {
    Session s = Session::new_demo();
    s.player.game_mode = static_cast<GameMode>(mode);
    s.player.effects.slot(EffectSlotId::Hunger).effect = StatusEffect{2, 1};
    s.player.breathing.slot(EffectSlotId::WaterBreathing).effect = StatusEffect{2, 0};
    demo_tick::location_and_status_effects(s);
    demo_tick::location_and_status_effects(s);
    demo_tick::location_and_status_effects(s);  // ended after two steps
    EXPECT_FLOAT_EQ(s.survival.health_and_food.exhaustion, exhaustion) << int(mode);
    EXPECT_FALSE(s.player.effects.slot(EffectSlotId::Hunger).effect);
    EXPECT_FALSE(s.player.breathing.slot(EffectSlotId::WaterBreathing).effect);
  }
}

// An effect hidden under a stronger one keeps counting while it waits, as in the saved world.
TEST(DemoSurvival, AHiddenEffectCountsDownBeneathTheOneShown) {
  Session s = Session::new_demo();
  // The shown effect has 2 ticks and the hidden one 5. After two steps the hidden one takes over
  // with 5 - 2 = 3 left; if it had been paused while covered, it would still have 5.
  s.player.effects.slot(EffectSlotId::Speed).effect = StatusEffect{2, 1, {}, HiddenEffect(StatusEffect{5, 0, {}, {}})};
  demo_tick::location_and_status_effects(s);
  demo_tick::location_and_status_effects(s);
  ASSERT_TRUE(s.player.effects.slot(EffectSlotId::Speed).effect);
  EXPECT_EQ(s.player.effects.slot(EffectSlotId::Speed).effect->amplifier, 0);
  EXPECT_EQ(s.player.effects.slot(EffectSlotId::Speed).effect->duration, 3);
}

// The demo reads the hunger amplifier whole where the saved world keeps its five bits.
TEST(DemoSurvival, HungerTakesItsWholeAmplifierByte) {
  Session s = Session::new_demo();
  // 40 doesn't fit in five bits: keeping the low five would leave 8 and cost 0.005 times 9, or
  // 0.045, instead of 0.205.
  s.player.effects.slot(EffectSlotId::Hunger).effect = StatusEffect{5, 40};
  demo_tick::location_and_status_effects(s);
  EXPECT_FLOAT_EQ(s.survival.health_and_food.exhaustion, 0.005f * 41.0f);
}

TEST(DemoSurvival, AnEndingJumpBoostLeavesTheSafeFallDistanceUnmodified) {
  Session s = Session::new_demo();
  const ResourceId key{"voxelmoor", "effect.jump_boost"};
  // The modifier is put in by hand under the effect's own key, and the duration of 1 ends the
  // effect in the first step. It has to leave with the effect, or later falls would keep the
  // longer safe distance.
  s.survival.fall_damage.safe_fall_distance.modifiers[key] = AttributeModifier{key, 2.0, AttributeOperation::AddValue};
  s.player.effects.slot(EffectSlotId::JumpBoost).effect = StatusEffect{1, 1};
  demo_tick::location_and_status_effects(s);
  EXPECT_TRUE(s.survival.fall_damage.safe_fall_distance.modifiers.empty());
}

}  // namespace
}  // namespace loam

namespace loam {
namespace {

// A fall or poison death earlier in the tick leaves the food as it was; the death step runs in its place.
TEST(DemoSurvival, APlayerKilledEarlierInTheTickPaysNoFood) {
  // An empty food bar and a difficulty that allows starving to death would make a food step
  // visible. The exhaustion and the timer must come out unchanged, and the cause must stay Fall
  // rather than turn into Starvation.
  Session s = Session::new_demo();
  s.survival.health_and_food.health = 0.0f;
  s.survival.health_and_food.exhaustion = 4.5f;
  s.survival.health_and_food.food_level = 0;
  s.survival.health_and_food.saturation = 0.0f;
  s.survival.health_and_food.food_tick_timer = 79;
  s.food_rules.difficulty = 3;
  demo_survival::record_death(s, DeathCause::Fall);
  // The steps are called directly, with the death already recorded, to stand for a tick in which
  // an earlier step killed the player.
  demo_tick::player_values_and_entities(s, demo_tick::opening(s));
  demo_tick::death_drops(s);
  EXPECT_EQ(s.survival.health_and_food.exhaustion, 4.5f);
  EXPECT_EQ(s.survival.health_and_food.food_tick_timer, 79);
  ASSERT_TRUE(s.dead());
  EXPECT_EQ(s.survival.death.cause, DeathCause::Fall);
  EXPECT_EQ(s.survival.death.state, DeathState::RespawnAvailable);
}

}  // namespace
}  // namespace loam
