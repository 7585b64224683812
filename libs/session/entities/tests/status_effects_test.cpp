/*
 * Checks how an effect slot merges a new effect, counts it down and brings back a weaker one
 * hidden beneath it. The tests build slots directly, change them through apply and tick, then read
 * the visible effect and its hidden chain. They also cover the list of active effects, the ticks
 * on which a periodic effect is due, and copying of very long chains.
 */
#include <gtest/gtest.h>

#include "session/items/effects.h"

namespace loam {
namespace {

// The flags hold ambient first and the icon flag last; a duration of -1 stands for an effect
// without end.
StatusEffect effect(std::int32_t duration, std::uint8_t amplifier, std::uint8_t ambient = 0) {
  return StatusEffect{duration, amplifier, {ambient, 1, 1}, {}};
}

EffectSlot slot_with(const StatusEffect& e) {
  EffectSlot slot;
  slot.effect = e;
  return slot;
}

void tick_n(EffectSlot& slot, int n) {
  for (int i = 0; i < n; ++i) slot.tick();
}

TEST(StatusEffects, StrongerShorterEffectHidesTheCurrentOneUntilItEnds) {
  EffectSlot slot = slot_with(effect(3600, 0));
  EXPECT_TRUE(EffectSlot::apply(*slot.effect, effect(1800, 1)));
  EXPECT_EQ(slot.effect->amplifier, 1);
  EXPECT_EQ(slot.effect->duration, 1800);
  ASSERT_TRUE(slot.effect->hidden);
  // The covered effect keeps its full 3600 ticks at this point. It then counts down along with the
  // visible one, which is why 3600 - 1800 = 1800 remain when it returns.
  EXPECT_EQ(slot.effect->hidden->duration, 3600);
  tick_n(slot, 1800);
  ASSERT_TRUE(slot.effect);
  EXPECT_EQ(slot.effect->amplifier, 0);
  EXPECT_EQ(slot.effect->duration, 1800);
  EXPECT_FALSE(slot.effect->hidden);
}

TEST(StatusEffects, MergeCases) {
  // Same amplifier, longer: duration and ambient change.
  EffectSlot same = slot_with(effect(100, 2, 1));
  EXPECT_TRUE(EffectSlot::apply(*same.effect, effect(300, 2, 0)));
  EXPECT_EQ(same.effect->duration, 300);
  EXPECT_EQ(same.effect->ambient(), 0);
  // Same amplifier, shorter, same flags: nothing changes.
  EXPECT_FALSE(EffectSlot::apply(*same.effect, effect(50, 2, 0)));
  EXPECT_EQ(same.effect->duration, 300);
  // A changed icon flag alone counts as a change.
  StatusEffect no_icon = effect(50, 2, 0);
  no_icon.flags[2] = 0;
  EXPECT_TRUE(EffectSlot::apply(*same.effect, no_icon));
  EXPECT_EQ(same.effect->show_icon(), 0);

  // Weaker but longer: stored hidden, the visible effect unchanged.
  EffectSlot weaker = slot_with(effect(100, 2));
  // False although the chain changed: the result reports a change to the visible effect, not to
  // what is stored beneath it.
  EXPECT_FALSE(EffectSlot::apply(*weaker.effect, effect(1000, 0)));
  EXPECT_EQ(weaker.effect->amplifier, 2);
  EXPECT_EQ(weaker.effect->duration, 100);
  ASSERT_TRUE(weaker.effect->hidden);
  EXPECT_EQ(weaker.effect->hidden->duration, 1000);
  // A second weaker one merges into the hidden effect.
  EffectSlot::apply(*weaker.effect, effect(2000, 0));
  EXPECT_EQ(weaker.effect->hidden->duration, 2000);
  // Equal amplifiers extend the hidden entry in place, so repeated weaker effects do not lengthen
  // the chain.
  EXPECT_FALSE(weaker.effect->hidden->hidden);
}

TEST(StatusEffects, InfiniteEffects) {
  EffectSlot infinite = slot_with(effect(-1, 0));
  tick_n(infinite, 10);
  EXPECT_EQ(infinite.effect->duration, -1);
  // A weaker effect never goes under an infinite one.
  EffectSlot::apply(*infinite.effect, effect(5000, 0));
  EffectSlot strong_infinite = slot_with(effect(-1, 3));
  // Amplifier 1 under 3 would be kept as hidden if the visible effect were finite; under an
  // endless one it could never surface, so it is dropped.
  EffectSlot::apply(*strong_infinite.effect, effect(5000, 1));
  EXPECT_FALSE(strong_infinite.effect->hidden);
  // A stronger finite effect hides it.
  EXPECT_TRUE(EffectSlot::apply(*infinite.effect, effect(20, 1)));
  ASSERT_TRUE(infinite.effect->hidden);
  EXPECT_EQ(infinite.effect->hidden->duration, -1);
  // The hidden endless effect stays at -1 through these 20 ticks and is then visible again
  // unchanged.
  tick_n(infinite, 20);
  EXPECT_EQ(infinite.effect->duration, -1);
  EXPECT_EQ(infinite.effect->amplifier, 0);
}

TEST(StatusEffects, SlotsRunOut) {
  EffectSlot one = slot_with(effect(1, 0));
  one.tick();
  EXPECT_FALSE(one.occupied());

  // The hidden effect ran out while hidden: the slot ends at once when it is uncovered.
  EffectSlot stale = slot_with(effect(5, 1));
  stale.effect->hidden = HiddenEffect(effect(3, 0));
  // The hidden effect reaches 0 on tick 3, two ticks before the visible one ends on tick 5.
  tick_n(stale, 5);
  EXPECT_FALSE(stale.occupied());

  EffectSlot zero = slot_with(effect(0, 0));
  zero.effect->hidden = HiddenEffect(effect(30, 0));
  // A visible effect already at 0 ends the slot outright, even with 30 ticks left on the hidden
  // one.
  zero.tick();
  EXPECT_FALSE(zero.occupied());

  // Copies own their chain.
  EffectSlot original = slot_with(effect(5, 1));
  original.effect->hidden = HiddenEffect(effect(30, 0));
  EffectSlot copy = original;
  copy.tick();
  EXPECT_EQ(original.effect->hidden->duration, 30);
  EXPECT_EQ(copy.effect->hidden->duration, 29);
}

TEST(StatusEffects, ActiveListHoldsOccupiedSlotsInOrder) {
  ActiveEffects effects;
  BreathingEffects breathing;
  breathing.slot(EffectSlotId::WaterBreathing).effect = effect(200, 0);
  effects.slot(EffectSlotId::Poison).effect = StatusEffect{90, 1, {1, 0, 1}, {}};
  // Water breathing was set first and lives in a separate record, yet it is listed after poison:
  // the order comes from the slots, not from when an effect was added.
  const ActiveEffectList list = effects.active_list(breathing);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0], (ActiveEffectEntry{"poison", 90, 1, 1, 1}));
  EXPECT_EQ((*list)[1].name, "water_breathing");

  effects.tick();
  EXPECT_EQ(effects.slot(EffectSlotId::Poison).effect->duration, 89);
  // The list is a snapshot, so ticking the slots leaves its durations alone.
  EXPECT_EQ((*list)[0].duration, 90);
}

TEST(StatusEffects, DueTests) {
  struct Case {
    std::int32_t duration;
    std::uint8_t amplifier;
    std::int32_t ticks_alive;
    bool poison, regeneration;
  };
  // The answers follow the interval halved once per amplifier, tested against the remaining
  // duration: 25 at amplifier 1 becomes 12, so 13 is not due. Endless effects use the ticks alive
  // instead: 24 is a multiple of 12 but not of 25. A duration of 0 is not due.
  for (const Case& c : {Case{50, 0, 0, true, true}, Case{25, 0, 0, true, false}, Case{0, 0, 0, false, false},
                        Case{7, 5, 0, true, true}, Case{7, 6, 0, true, true}, Case{-1, 1, 50, false, true},
                        Case{-1, 1, 24, true, false}, Case{13, 1, 0, false, false}}) {
    EffectSlot slot;
    slot.effect = StatusEffect{c.duration, c.amplifier, {}, {}};
    // The amplifier is an 8-bit type, which a stream would print as a character without the int
    // conversion.
    EXPECT_EQ(status_effects::due(slot, 25, 4, c.ticks_alive), c.poison) << c.duration << " " << int(c.amplifier);
    EXPECT_EQ(status_effects::due(slot, 50, 5, c.ticks_alive), c.regeneration) << c.duration << " " << int(c.amplifier);
  }
}

TEST(HiddenEffectClone, CopiesLongChainsInOrder) {
  StatusEffect top{10, 5, {1, 0, 1}, {}};
  StatusEffect* tail = &top;
  // Copying or destroying this chain by recursion would take a stack frame per entry. Each
  // duration equals its index, so a lost or swapped entry shows at once.
  for (int i = 0; i < 200000; ++i) {
    tail->hidden = HiddenEffect(StatusEffect{i, static_cast<std::uint8_t>(i % 5), {}, {}});
    tail = &*tail->hidden;
  }
  const HiddenEffect copy = top.hidden.clone();
  EXPECT_NE(&*copy, &*top.hidden);
  int count = 0;
  const StatusEffect* a = &*copy;
  const StatusEffect* b = &*top.hidden;
  for (; a != nullptr && b != nullptr; ++count) {
    ASSERT_EQ(a->duration, count);
    ASSERT_EQ(a->amplifier, b->amplifier);
    a = a->hidden ? &*a->hidden : nullptr;
    b = b->hidden ? &*b->hidden : nullptr;
  }
  // The loop stops at the shorter chain; the full count together with a null end proves that the
  // copy has exactly 200000 entries.
  EXPECT_EQ(count, 200000);
  EXPECT_EQ(a, nullptr);
  EXPECT_FALSE(HiddenEffect().clone());
}

}  // namespace
}  // namespace loam
