/*
 * Drives the swing and the equip height of both hands, one step per tick. The swing starters pick
 * an animation and end in `start_swing`, which either refuses or restarts the timer that `tick`
 * then counts up. `tick` also compares the held stacks with the inventory when its revision moves,
 * and lets a hand sink before it shows a different item. Each progress is kept as a previous and a
 * current value, so that `equip_offset` and `TickLerp` can interpolate between ticks.
 */
#include "session/items/hand_animation.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "session/items/inventory.h"

namespace loam {
namespace {

// The most a hand moves in one tick: a full rise from 0 goes 0.4, 0.8, 1.0, so it takes three
// ticks.
constexpr float kEquipStep = 0.4f;
constexpr float kSwapBelow = 0.1f;

float clamp_partial(float t) {
  // Two comparisons so that a NaN fraction fails the first and becomes 0.
  if (!(t >= 0.0f)) return 0.0f;
  return t > 1.0f ? 1.0f : t;
}

// Keeps an absent effect apart from one with amplifier 0, which still changes the swing length.
std::optional<std::uint8_t> amplifier(const EffectSlot& slot) {
  if (!slot.effect) return std::nullopt;
  return slot.effect->amplifier;
}

// Goes through unsigned because signed overflow is undefined; the largest value plus 1 wraps to
// the smallest.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Moves toward `target`, then swaps the shown stack if the hand is out of sync and low enough.
// From 1.0 with target 0 it goes 0.6, 0.2, 0, and the swap falls on the third tick. The caller
// chose the target before this call, so the rise with the new stack begins one tick later.
void move_equip(HandEquip& equip, float target) {
  equip.previous = equip.current;
  equip.current += std::clamp(target - equip.current, -kEquipStep, kEquipStep);
  if (!equip.synced && equip.current < kSwapBelow) {
    equip.shown = equip.pending;
    equip.synced = true;
  }
}

}  // namespace

namespace hand_animation {

AttackAnimation spear_default(std::string_view item_id) {
  struct Row {
    std::string_view id;
    std::int32_t duration;
  };
  static constexpr std::array<Row, 7> kSpears = {{
      {"voxelmoor:wooden_spear", 13},
      {"voxelmoor:stone_spear", 15},
      {"voxelmoor:copper_spear", 17},
      {"voxelmoor:iron_spear", 19},
      {"voxelmoor:golden_spear", 19},
      {"voxelmoor:diamond_spear", 21},
      {"voxelmoor:netherite_spear", 23},
  }};
  for (const Row& row : kSpears) {
    if (row.id == item_id) return AttackAnimation{row.duration, SwingAnimation::Stab};
  }
  return AttackAnimation{};
}

HeldHand swinging_hand_of(ItemSlotKind kind) { return kind == ItemSlotKind::Offhand ? HeldHand::Off : HeldHand::Main; }

// Haste and conduit power shorten the swing by 1 plus the amplifier, and either one hides mining
// fatigue, which adds 2 for each level. With base 6, haste of amplifier 1 gives 4 and fatigue of
// amplifier 0 gives 8. A strong effect can bring the result to zero or below, which `tick` must
// cope with.
std::int32_t swing_duration(std::int32_t base, const ActiveEffects& effects, const BreathingEffects& breathing) {
  const auto haste = amplifier(effects.slot(EffectSlotId::Haste));
  const auto conduit = amplifier(breathing.slot(EffectSlotId::ConduitPower));
  if (haste || conduit) {
    // The stronger of the two counts; they don't add up.
    const std::uint8_t m = std::max(haste.value_or(0), conduit.value_or(0));
    return wrapping_add(base, -1 - static_cast<std::int32_t>(m));
  }
  if (const auto fatigue = amplifier(effects.slot(EffectSlotId::MiningFatigue))) {
    return wrapping_add(base, 2 * static_cast<std::int32_t>(*fatigue) + 2);
  }
  return base;
}

}  // namespace hand_animation

std::pair<float, float> HandAnimation::equip_offset(const HandEquip& equip, float t) {
  const float e = equip.previous + (equip.current - equip.previous) * clamp_partial(t);
  return {1.0f - e, e};
}

bool HandAnimation::start_swing(HeldHand hand, std::int32_t base, SwingAnimation type, const ActiveEffects& effects,
                                const BreathingEffects& breathing) {
  // Qualified because the field `swing_duration` hides the function of that name in here.
  const std::int32_t duration = hand_animation::swing_duration(base, effects, breathing);
  if (swinging_hand == HeldHand::None) {
    previous_swing = 0.0f;
    current_swing = 0.0f;
  } else {
    // A swing under way can't be restarted in its first half: at duration 6, timers 1 to 3 refuse,
    // while 0 (not ticked yet) and 4 onward let the new swing in.
    if (swing_timer > 0 && swing_timer <= swing_duration / 2) return false;
    const bool same =
        hand == swinging_hand && duration == swing_duration && type == animation_type && base == base_duration;
    // Only a different swing clears the progress. A repeat of the same one keeps it, so that the
    // view can run on through the wrap (see `wrapped_value_at`).
    if (!same) {
      previous_swing = 0.0f;
      current_swing = 0.0f;
    }
  }
  swinging_hand = hand;
  swing_duration = duration;
  animation_type = type;
  base_duration = base;
  swing_timer = 0;
  return true;
}

bool HandAnimation::start_swing_for_hand(HeldHand hand, const ActiveEffects& effects,
                                         const BreathingEffects& breathing) {
  AttackAnimation animation;
  // `HeldHand::None` is 2, past the end of the two entries, so it must not reach the index below.
  if (interact[0].type != SwingAnimation::NoInteract && hand != HeldHand::None) {
    animation = interact[static_cast<std::size_t>(hand)];
  }
  return start_swing(hand, animation.duration, animation.type, effects, breathing);
}

bool HandAnimation::start_attack_swing(HeldHand hand, const ItemStack* stack, const ActiveEffects& effects,
                                       const BreathingEffects& breathing) {
  AttackAnimation animation;
  if (stack != nullptr) {
    if (const NbtTag* value = stack->components.compound_get("voxelmoor:attack_animation")) {
      // A component that can't be read gives the default animation, not the spear table's.
      animation = items::read_attack_animation(*value).value_or(AttackAnimation{});
    } else if (stack->components.compound_get("!voxelmoor:attack_animation") == nullptr) {
      animation = hand_animation::spear_default(stack->id);
    }
  }
  return start_swing(hand, animation.duration, animation.type, effects, breathing);
}

// Only `current` drops; the next tick copies it into `previous`. An item still waiting to be shown
// is swapped in on that tick, since the height is then below the threshold if the hand is out of
// sync.
void HandAnimation::reset_equip_progress(ItemSlotKind kind) {
  (kind == ItemSlotKind::Offhand ? offhand : main_hand).current = 0.0f;
}

void HandAnimation::tick(const PlayerInventory& inventory, float charge) {
  previous_swing = current_swing;
  if (swinging_hand != HeldHand::None) {
    if (swing_duration > 0) {
      // Uses the timer before it is advanced, so the first tick of a swing gives 0. At duration 6
      // the values run 0, 1/6 and so on to 1, and the eighth tick, with the timer at 7, ends the
      // swing.
      current_swing = std::min(static_cast<float>(swing_timer) / static_cast<float>(swing_duration), 1.0f);
    }
    const std::int32_t before = swing_timer;
    swing_timer = wrapping_add(swing_timer, 1);
    if (before > swing_duration) {
      swinging_hand = HeldHand::None;
      current_swing = 0.0f;
    }
  } else {
    current_swing = 0.0f;
  }

  // The stacks are compared only when the revision differs, so an edit or a new selected slot
  // shows up here only if it changes the revision. `refreshed` forces the first pass, when both
  // revisions may be equal already.
  if (!refreshed || revision != inventory.revision) {
    const ItemStack* main = inventory.selected_slot < kMainSlots && inventory.main[inventory.selected_slot]
                                ? &*inventory.main[inventory.selected_slot]
                                : nullptr;
    update_hand_stack(main_hand, main);
    update_hand_stack(offhand, inventory.offhand ? &*inventory.offhand : nullptr);
    refreshed = true;
    revision = inventory.revision;
  }

  // Must follow the refresh, which decides `synced`. An unsynced hand heads for 0; a synced main
  // hand heads for the cubed charge, so half a charge gives 0.125.
  move_equip(main_hand, main_hand.synced ? charge * charge * charge : 0.0f);
  move_equip(offhand, offhand.synced ? 1.0f : 0.0f);
}

void HandAnimation::update_hand_stack(HandEquip& equip, const ItemStack* current) {
  if (current == nullptr) {
    equip.pending = Shared<ItemStack>();
  } else if (!equip.pending || !(*equip.pending == *current)) {
    equip.pending = Shared<ItemStack>::make(*current);
  }
  if (!equip.shown || current == nullptr) {
    // With either side empty, the hand is in sync only if both are; picking up or losing an item
    // goes through the sink.
    equip.synced = !equip.shown && current == nullptr;
    return;
  }
  if (*equip.shown == *current) {
    // Also reached when the old item comes back before the swap: the hand just rises again.
    equip.synced = true;
  } else if (equip.shown->can_stack_with(*current)) {
    // A count change or a like stack swaps at once, without sinking.
    equip.synced = true;
    equip.shown = equip.pending;
  } else {
    equip.synced = false;
  }
}

float TickLerp::value_at(std::pair<float, float> a, float partial) {
  const float p = clamp_partial(partial);
  return a.first + (a.second - a.first) * p;
}

float TickLerp::product_at(std::pair<float, float> a, std::pair<float, float> b, float partial) {
  return value_at(a, partial) * value_at(b, partial);
}

// Cubic ease-out to minus a quarter turn, in radians: progress 0.5 gives 0.875 of the turn, about
// -1.374.
float TickLerp::eased_quarter_turn(std::pair<float, float> swing, float partial) {
  const float q = value_at(swing, partial);
  const float u = 1.0f - q;
  return (1.0f - u * u * u) * -1.5707964f;
}

float TickLerp::wrapped_value_at(std::pair<float, float> swing, float partial) {
  const float p = clamp_partial(partial);
  // A current value below the previous one counts as a lap further: from 0.8 to 0.1, halfway is
  // 0.95, and the result can pass 1.
  const float current = swing.second < swing.first ? swing.second + 1.0f : swing.second;
  return swing.first + (current - swing.first) * p;
}

}  // namespace loam
