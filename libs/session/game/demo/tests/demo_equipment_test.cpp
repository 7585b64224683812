#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/entities/orbs.h"
#include "session/game/demo/demo_survival.h"
#include "session/game/demo/session.h"
#include "session/game/demo/tests/session_test_support.h"

// The demo player's equipment, hands, eating and orbs run on the rules the saved world uses.
namespace loam {
namespace {

using testing::run_ticks;

std::optional<ItemStack> plain_stack(std::string id, std::int32_t count, std::uint32_t max = 64) {
  return ItemStack::make(std::move(id), count, max, NbtTag(NbtCompound{}));
}

TEST(DemoEquipment, WornArmourIsCountedOncePerInventoryRevision) {
  Session s = Session::new_demo();
  PlayerInventory::make_mut(s.inventory).armor[1] = plain_stack("voxelmoor:iron_chestplate", 1, 1);
  ++PlayerInventory::make_mut(s.inventory).revision;
  s.tick();
  ASSERT_TRUE(s.survival.armor_values);
  EXPECT_EQ(s.survival.armor_values->first, 6.0);
  EXPECT_EQ(s.player_phases.armor_key, s.inventory->revision);

  // Taking the piece off is seen at the next tick.
  PlayerInventory& inv = PlayerInventory::make_mut(s.inventory);
  inv.armor[1].reset();
  ++inv.revision;
  s.tick();
  ASSERT_TRUE(s.survival.armor_values);
  EXPECT_EQ(s.survival.armor_values->first, 0.0);
  s.advance({0, 50'000'000});
  EXPECT_EQ(s.driver.published_view->armor, s.survival.armor_values);
}

TEST(DemoEquipment, PlacingSwingsTheHandAndTheCooldownChargesTheAttack) {
  Session s = Session::new_demo();
  s.push_input(input::Look{.yaw_change = 0.0f, .pitch_change = -0.9f});
  s.push_input(PlayerInput(InputKind::Use));
  s.tick();
  EXPECT_TRUE(s.world.block_at({0, 3, 4}).is_present());
  EXPECT_EQ(s.player.hands.swinging_hand, HeldHand::Main);
  // Attack speed 4.0 charges fully in five ticks since the hand last changed.
  ASSERT_TRUE(s.player_phases.attack_indicator.active);
  run_ticks(s, 5);
  ASSERT_TRUE(s.player_phases.attack_indicator.active);
  EXPECT_EQ(s.player_phases.attack_indicator.strength, 1.0f);
  EXPECT_EQ(s.player.values.attack_speed, 4.0);

  // Another item in the main hand restarts the charge.
  s.push_input(input::SelectHotbarSlot{.slot = 1});
  s.tick();
  ASSERT_TRUE(s.player_phases.attack_indicator.active);
  EXPECT_EQ(s.player_phases.attack_indicator.strength, 0.0f);
}

TEST(DemoEquipment, AnAttackWaitsForTheStacksMinimumCharge) {
  Session s = Session::new_demo();
  s.player.game_mode = GameMode::Adventure;  // adventure: an attack only swings, nothing is broken afterwards
  std::optional<ItemStack> stick = plain_stack("voxelmoor:stick", 1);
  stick->components = NbtTag(NbtCompound{{NbtEntry{tarn::from_str("voxelmoor:minimum_attack_charge"), NbtTag(1.0f)}}});
  PlayerInventory& inv = PlayerInventory::make_mut(s.inventory);
  inv.main[4] = stick;
  inv.selected_slot = 4;
  ++inv.revision;
  s.tick();  // the new main-hand item restarts the cooldown
  s.push_input(PlayerInput(InputKind::Attack));
  s.tick();
  EXPECT_EQ(s.player.hands.swinging_hand, HeldHand::None);
  run_ticks(s, 5);
  s.push_input(PlayerInput(InputKind::Attack));
  s.tick();
  EXPECT_EQ(s.player.hands.swinging_hand, HeldHand::Main);
}

// A hungry player with two breads in the selected slot, and the use key held on them.
Session hungry_with_bread() {
  Session s = Session::new_demo();
  PlayerInventory& inv = PlayerInventory::make_mut(s.inventory);
  inv.main[3] = plain_stack("voxelmoor:bread", 2);
  inv.selected_slot = 3;
  ++inv.revision;
  s.survival.health_and_food.food_level = 10;
  return s;
}

void press_use(Session& s) {
  s.push_input(input::UseButtonState{.held = 1});
  s.push_input(PlayerInput(InputKind::Use));
}

TEST(DemoEquipment, EatingRunsThroughTheSharedItemUse) {
  Session s = hungry_with_bread();
  s.survival.health_and_food.saturation = 0.0f;
  press_use(s);
  s.tick();
  ASSERT_NE(s.player.active_use.state, std::nullopt);
  std::vector<std::string> sounds;
  for (int i = 0; i < 40 && s.player.active_use.state.has_value(); ++i) {
    s.tick();
    for (const SoundRecord& r : s.take_sound_events()) sounds.emplace_back(r.sound.view());
  }
  EXPECT_EQ(s.player.active_use.state, std::nullopt);
  EXPECT_EQ(s.survival.health_and_food.food_level, 15);
  ASSERT_TRUE(s.inventory->main[3]);
  EXPECT_EQ(s.inventory->main[3]->count, 1);
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.front(), "entity.generic.eat");
  EXPECT_FALSE(s.take_particle_events().empty());
}

// A landing that kills the player in the tick the meal would finish: the meal is not finished, so the
// breads are dropped with the starter blocks and the food stays as it was.
TEST(DemoEquipment, AMealDueInTheTickALandingKillsIsNotFinished) {
  Session s = hungry_with_bread();
  press_use(s);
  s.tick();
  ASSERT_TRUE(s.player.active_use.use);
  while (s.player.active_use.use && s.player.active_use.use->remaining > 1) s.tick();
  ASSERT_TRUE(s.player.active_use.use);
  ASSERT_TRUE(s.player.on_ground);
  s.survival.health_and_food.health = 1.0f;
  s.player.fall_distance = 30.0;
  s.tick();
  ASSERT_TRUE(s.dead());
  EXPECT_EQ(s.survival.health_and_food.food_level, 10);
  std::int32_t breads = 0;
  for (const ItemEntity& item : s.items.items)
    if (item.stack.id == "voxelmoor:bread") breads += item.stack.count;
  EXPECT_EQ(breads, 2);
}

// The first person draws the use animation from the published view, in the demo as in a saved world.
TEST(DemoEquipment, TheViewNamesTheHandInUseAndItsRemainingTicks) {
  Session s = hungry_with_bread();
  s.publish();
  EXPECT_EQ(s.view_handle()->using_hand, HeldHand::None);
  press_use(s);
  s.tick();
  s.tick();
  s.publish();
  ASSERT_TRUE(s.player.active_use.use);
  EXPECT_EQ(s.view_handle()->using_hand, HeldHand::Main);
  EXPECT_EQ(s.view_handle()->use_value, s.player.active_use.use->remaining);
  EXPECT_GT(s.view_handle()->use_value, 0);
  for (int i = 0; i < 40 && s.player.active_use.state.has_value(); ++i) s.tick();
  s.publish();
  EXPECT_EQ(s.view_handle()->using_hand, HeldHand::None);
  EXPECT_EQ(s.view_handle()->use_value, 0);
}

TEST(DemoEquipment, ConsumedEffectsReachTheirOwnSlots) {
  Session s = Session::new_demo();
  s.player.breathing.slot(EffectSlotId::WaterBreathing).effect = StatusEffect{100, 0};
  s.player.effects.slot(EffectSlotId::Speed).effect = StatusEffect{100, 0};
  s.player.effects.slot(EffectSlotId::JumpBoost).effect = StatusEffect{100, 1};
  s.survival.fall_damage.safe_fall_distance.insert_modifier(
      AttributeModifier{ResourceId{"voxelmoor", "effect.jump_boost"}, 2.0, AttributeOperation::AddValue});
  s.item_use.events.push_back(RemoveEffects{{EffectId::WaterBreathing}});
  s.apply_consume_outcomes();
  EXPECT_FALSE(s.player.breathing.slot(EffectSlotId::WaterBreathing).effect);
  EXPECT_TRUE(s.player.effects.slot(EffectSlotId::Speed).effect);

  s.item_use.events.push_back(ApplyEffects{{EffectInstance{200, 0, EffectId::ConduitPower, 0, 1, 1}}, 1.0f});
  s.apply_consume_outcomes();
  EXPECT_TRUE(s.player.breathing.slot(EffectSlotId::ConduitPower).effect);

  s.item_use.events.push_back(ClearAllEffects{});
  s.apply_consume_outcomes();
  EXPECT_FALSE(s.player.effects.slot(EffectSlotId::Speed).effect);
  EXPECT_FALSE(s.player.breathing.slot(EffectSlotId::ConduitPower).effect);
  EXPECT_TRUE(
      s.survival.fall_damage.safe_fall_distance.modifiers.empty());  // the jump boost share left with the effect
}

TEST(DemoOrbs, OrbsTouchingThePlayerArePickedUpTwoTicksApart) {
  Session s = Session::new_demo();
  spawn_experience_orbs(s.orbs, DVec3{0.5, 3.5, 5.5}, 3);
  spawn_experience_orbs(s.orbs, DVec3{0.5, 3.5, 5.5}, 3);
  std::vector<std::int32_t> totals;
  std::vector<PositionSound> sounds;
  for (int i = 0; i < 4; ++i) {
    s.advance({0, 50'000'000});
    totals.push_back(s.survival.experience.total);
    for (PositionSound& p : s.take_position_sounds()) sounds.push_back(std::move(p));
  }
  // The second waits out the pickup cooldown of the first.
  EXPECT_EQ(totals, (std::vector<std::int32_t>{3, 3, 6, 6}));
  EXPECT_EQ(s.survival.score, 6);
  EXPECT_EQ(s.survival.experience.level, 0);
  EXPECT_GT(s.survival.experience.progress, 0.0f);
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].source, PositionSource::Entities);
  EXPECT_EQ(s.driver.published_view->experience.total, 6);
}

TEST(DemoOrbs, AFilledCellLiftsTheOrbsInItAndLeavesTheOthers) {
  Session s = Session::new_demo();
  spawn_experience_orbs(s.orbs, DVec3{3.5, 3.95, 3.5}, 3);  // reaching into the top of the cell
  spawn_experience_orbs(s.orbs, DVec3{8.5, 3.2, 8.5}, 7);
  s.push_entities_up({3, 3, 3});
  ASSERT_EQ(s.orbs.orbs.size(), 2u);
  EXPECT_GE(s.orbs.orbs[0].position[1], 4.0);
  EXPECT_EQ(s.orbs.orbs[1].position[1], 3.2);
}

TEST(DemoOrbs, ADeadPlayerPicksUpNothing) {
  Session s = Session::new_demo();
  s.survival.health_and_food.health = 0.0f;
  s.tick();
  ASSERT_TRUE(s.dead());
  spawn_experience_orbs(s.orbs, DVec3{0.5, 3.5, 5.5}, 3);
  run_ticks(s, 3);
  EXPECT_EQ(s.survival.experience.total, 0);
}

}  // namespace
}  // namespace loam

namespace loam {
namespace {

// Falling on the real rules: the landing table, the hurt with its cooldown and the sounds in order.
TEST(DemoSurvivalRules, AFallOntoGrassHurtsAndPlaysItsSoundsInOrder) {
  Session s = Session::new_demo();
  s.player.position = {0.5, 10.0, 5.5};
  for (int i = 0; i < 60 && !s.player.on_ground; ++i) s.tick();
  ASSERT_TRUE(s.player.on_ground);
  EXPECT_LT(s.survival.health_and_food.health, 20.0f);
  EXPECT_GT(s.survival.health_and_food.health, 10.0f);
  EXPECT_EQ(s.player.fall_distance, 0.0);
  EXPECT_EQ(s.player.actions.hurt_cooldown, 20);
  std::vector<std::string> names;
  const std::vector<SoundRecord> sounds = s.take_sound_events();
  for (const SoundRecord& r : sounds) names.emplace_back(r.sound.view());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "entity.player.small_fall");
  EXPECT_EQ(sounds[1].volume, 0.5f);
  EXPECT_EQ(sounds[1].pitch, 0.75f);
  EXPECT_EQ(names[2], "entity.player.hurt");

  // Poison inside the cooldown deals nothing more than the fall did.
  const float after_fall = s.survival.health_and_food.health;
  Result<DemoHurt> again = demo_survival::hurt_player(s, "voxelmoor:magic");
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->applied);
  EXPECT_EQ(s.survival.health_and_food.health, after_fall);
}

}  // namespace
}  // namespace loam
