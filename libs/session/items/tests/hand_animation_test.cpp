/*
 * Drives the hand animation state tick by tick and compares the resulting numbers. A swing gets
 * its duration and kind from the held stack and the active effects, then advances with each tick
 * until no hand is swinging. The same tick also lowers and raises the held item when the
 * inventory's stack changes. The last test covers the interpolation helpers that turn a pair of
 * tick values into one value between them.
 */
#include "session/items/hand_animation.h"

#include <gtest/gtest.h>

#include "session/items/tests/inventory_test_support.h"

namespace loam {
namespace {

using testing::checked_stack;
using testing::plain;
using testing::snbt;

// An empty argument leaves its slot unset, which differs from level 0: level 0 is an active effect
// and still changes the duration.
ActiveEffects effects_with(std::optional<std::uint8_t> haste, std::optional<std::uint8_t> fatigue) {
  ActiveEffects effects;
  if (haste) effects.slot(EffectSlotId::Haste).effect = StatusEffect{100, *haste, {}, {}};
  if (fatigue) effects.slot(EffectSlotId::MiningFatigue).effect = StatusEffect{100, *fatigue, {}, {}};
  return effects;
}

TEST(HandAnimation, SwingDurations) {
  const BreathingEffects none;
  // Haste takes its level plus one off the duration: 6 - (1 + 1) = 4. Fatigue adds twice its level
  // plus one: 6 + 2 * (2 + 1) = 12. With both present haste decides, giving 4 again.
  EXPECT_EQ(hand_animation::swing_duration(6, effects_with(1, std::nullopt), none), 4);
  EXPECT_EQ(hand_animation::swing_duration(6, effects_with(std::nullopt, 2), none), 12);
  EXPECT_EQ(hand_animation::swing_duration(6, effects_with(1, 2), none), 4);
  BreathingEffects conduit;
  conduit.slot(EffectSlotId::ConduitPower).effect = StatusEffect{100, 3, {}, {}};
  // Conduit power at 3 outweighs haste at 1: 6 - (3 + 1) = 2.
  EXPECT_EQ(hand_animation::swing_duration(6, effects_with(1, std::nullopt), conduit), 2);
  // The result is not clamped, so a base of 0 with haste at level 0 gives -1.
  EXPECT_EQ(hand_animation::swing_duration(0, effects_with(0, std::nullopt), none), -1);
}

TEST(HandAnimation, AttackSwingKinds) {
  const ActiveEffects effects;
  const BreathingEffects breathing;
  struct Case {
    const char* id;
    const char* patch;
    std::int32_t duration;
    SwingAnimation type;
  };
  // The spears bring their own duration and stab kind. A leading exclamation mark in the patch
  // removes that default, leaving 6 and whack. A negative duration rejects the whole component,
  // its stab type included, while 3.9 is cut to 3 and a missing type falls back to whack.
  const Case cases[] = {
      {"voxelmoor:iron_spear", "{}", 19, SwingAnimation::Stab},
      {"voxelmoor:iron_spear", "{'!voxelmoor:attack_animation':{}}", 6, SwingAnimation::Whack},
      {"voxelmoor:stick", "{'voxelmoor:attack_animation':{type:'stab',duration:-1}}", 6, SwingAnimation::Whack},
      {"voxelmoor:stick", "{'voxelmoor:attack_animation':{duration:3.9f}}", 3, SwingAnimation::Whack},
      {"voxelmoor:netherite_spear", "{}", 23, SwingAnimation::Stab},
  };
  for (const Case& c : cases) {
    // A fresh state for each case, since a swing still in its first half would refuse the next
    // start.
    HandAnimation hands;
    ItemStack stack = plain(c.id, 1);
    stack.components = snbt(c.patch);
    ASSERT_TRUE(hands.start_attack_swing(HeldHand::Main, &stack, effects, breathing));
    EXPECT_EQ(hands.swing_duration, c.duration) << c.id << c.patch;
    EXPECT_EQ(hands.animation_type, c.type) << c.id << c.patch;
  }
  HandAnimation bare;
  // A null stack stands for an empty hand and swings with the default duration.
  ASSERT_TRUE(bare.start_attack_swing(HeldHand::Main, nullptr, effects, breathing));
  EXPECT_EQ(bare.swing_duration, 6);
}

TEST(HandAnimation, SwingRunsAndRestartsAfterItsFirstHalf) {
  const ActiveEffects effects;
  const BreathingEffects breathing;
  const PlayerInventory inventory = PlayerInventory::make();
  HandAnimation hands;
  ASSERT_TRUE(hands.start_swing(HeldHand::Main, 6, SwingAnimation::Whack, effects, breathing));
  std::vector<float> progress;
  // The limit of 8 also ends the loop if the swing fails to finish. A duration of 6 yields seven
  // values from 0 to 1, and the eighth tick resets progress to 0 and clears the hand.
  for (int i = 0; i < 8 && hands.swinging_hand != HeldHand::None; ++i) {
    hands.tick(inventory, 1.0f);
    progress.push_back(hands.current_swing);
  }
  EXPECT_EQ(progress, (std::vector<float>{0.0f, 1.0f / 6, 2.0f / 6, 3.0f / 6, 4.0f / 6, 5.0f / 6, 1.0f, 0.0f}));
  EXPECT_EQ(hands.swinging_hand, HeldHand::None);

  ASSERT_TRUE(hands.start_swing(HeldHand::Main, 6, SwingAnimation::Whack, effects, breathing));
  for (int i = 0; i < 4; ++i) hands.tick(inventory, 1.0f);
  EXPECT_EQ(hands.swing_timer, 4);
  // The timer is set by hand to probe both sides of the limit: with a duration of 6, 3 is still
  // refused and 4 is accepted.
  hands.swing_timer = 3;
  EXPECT_FALSE(hands.start_swing(HeldHand::Main, 6, SwingAnimation::Whack, effects, breathing));
  hands.swing_timer = 4;
  // Restarting on the same hand resets the timer but leaves the progress value until the next
  // tick; switching to the other hand sets it to 0 at once.
  const float kept = hands.current_swing;
  EXPECT_TRUE(hands.start_swing(HeldHand::Main, 6, SwingAnimation::Whack, effects, breathing));
  EXPECT_EQ(hands.swing_timer, 0);
  EXPECT_EQ(hands.current_swing, kept);
  hands.swing_timer = 4;
  EXPECT_TRUE(hands.start_swing(HeldHand::Off, 6, SwingAnimation::Whack, effects, breathing));
  EXPECT_EQ(hands.current_swing, 0.0f);
}

TEST(HandAnimation, HeldItemSinksSwapsAndRises) {
  PlayerInventory inventory = PlayerInventory::make();
  inventory.main[0] = plain("voxelmoor:iron_sword", 1);
  HandAnimation hands;
  hands.tick(inventory, 1.0f);
  // Nothing was shown: the hand starts lowered and takes the stack at once.
  EXPECT_TRUE(hands.main_hand.synced);
  EXPECT_EQ(hands.main_hand.current, 0.0f);
  ASSERT_TRUE(hands.main_hand.shown);
  // The height moves by at most 0.4 a tick, so three ticks go 0.4, 0.8, 1.0.
  for (int i = 0; i < 3; ++i) hands.tick(inventory, 1.0f);
  EXPECT_EQ(hands.main_hand.current, 1.0f);

  inventory.main[0] = plain("voxelmoor:iron_pickaxe", 1);
  // Writing the cell directly does not raise the revision, so the test does it as the inventory's
  // own operations would.
  ++inventory.revision;
  std::vector<float> path;
  for (int i = 0; i < 6; ++i) {
    hands.tick(inventory, 0.5f);
    path.push_back(hands.main_hand.current);
  }
  // The old item sinks by 0.4 a tick, from 1 to 0.6 to 0.2, before the pickaxe replaces it and
  // settles at the height set by the attack progress.
  EXPECT_FLOAT_EQ(path[0], 0.6f);
  EXPECT_FLOAT_EQ(path[1], 0.2f);
  EXPECT_EQ(hands.main_hand.shown->id, "voxelmoor:iron_pickaxe");
  EXPECT_FLOAT_EQ(path.back(), 0.125f);  // 0.5 cubed

  // One more item of the held kind swaps at once and changes nothing visible.
  const ItemStack sticks = plain("voxelmoor:stick", 3);
  HandEquip equip;
  HandAnimation::update_hand_stack(equip, &sticks);
  // Acts as a finished swap, so the next update compares against a shown stack of three sticks.
  equip.shown = equip.pending;
  const ItemStack more = plain("voxelmoor:stick", 4);
  HandAnimation::update_hand_stack(equip, &more);
  EXPECT_TRUE(equip.synced);
  EXPECT_EQ(equip.shown->count, 4);
  // Emptying the hand is a visible change, so the hand is out of step again, with nothing pending.
  HandAnimation::update_hand_stack(equip, nullptr);
  EXPECT_FALSE(equip.synced);
  EXPECT_FALSE(equip.pending);
}

TEST(HandAnimation, Interpolation) {
  // An end below the start counts as having passed 1, so 0.1 is read as 1.1 and the midpoint from
  // 0.9 is 1.0. The second pair rises normally and gives 0.3.
  EXPECT_EQ(TickLerp::wrapped_value_at({0.9f, 0.1f}, 0.5f), 1.0f);
  EXPECT_EQ(TickLerp::wrapped_value_at({0.1f, 0.5f}, 0.5f), 0.3f);
  EXPECT_EQ(TickLerp::value_at({0.0f, 2.0f}, 0.25f), 0.5f);
  // A fraction above 1 is held at the end value, and NaN falls back to the start value.
  EXPECT_EQ(TickLerp::value_at({0.0f, 2.0f}, 3.0f), 2.0f);
  EXPECT_EQ(TickLerp::value_at({1.0f, 2.0f}, std::numeric_limits<float>::quiet_NaN()), 1.0f);
  // Each pair is interpolated first and then multiplied: 1 * 2 = 2. Interpolating the products 0
  // and 6 would give 3.
  EXPECT_EQ(TickLerp::product_at({0.0f, 2.0f}, {1.0f, 3.0f}, 0.5f), 2.0f);
  EXPECT_EQ(TickLerp::eased_quarter_turn({0.0f, 1.0f}, 1.0f), -1.5707964f);
  EXPECT_EQ(TickLerp::eased_quarter_turn({0.0f, 0.0f}, 1.0f), 0.0f);
}

}  // namespace
}  // namespace loam
