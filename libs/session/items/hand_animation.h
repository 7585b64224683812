#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "core/shared.h"
#include "session/items/effects.h"
#include "session/items/item_readers.h"
#include "session/items/item_stack.h"
#include "session/items/slot_clicks.h"

namespace loam {

struct PlayerInventory;

// The hand an item use or a swing belongs to, as the published view and the first-person pass name it.
enum class HeldHand : std::uint8_t { Main = 0, Off = 1, None = 2 };

// How far one hand's item has come up into view (0 lowered, 1 fully up), and the stack it shows.
struct HandEquip {
  float previous = 0.0f;
  float current = 0.0f;
  Shared<ItemStack> shown;
  Shared<ItemStack> pending;
  bool synced = false;
};

// The animation state of both hands, main hand first.
struct HandAnimation {
  bool refreshed = false;
  std::uint64_t revision = 0;
  HandEquip main_hand;
  HandEquip offhand;
  std::int32_t swing_timer = 0;
  std::int32_t swing_duration = 0;
  std::int32_t base_duration = 0;
  float previous_swing = 0.0f;
  float current_swing = 0.0f;
  HeldHand swinging_hand = HeldHand::None;
  SwingAnimation animation_type = SwingAnimation::Whack;
  // The hands' interact animations while an input is handled; absent when the main hand's type is
  // `SwingAnimation::NoInteract`.
  std::array<AttackAnimation, 2> interact{AttackAnimation{0, SwingAnimation::NoInteract},
                                          AttackAnimation{0, SwingAnimation::None}};

  // (1 - e, e) for the equip progress e interpolated at t, t clamped to [0, 1] (NaN as 0).
  static std::pair<float, float> equip_offset(const HandEquip& equip, float t);

  bool start_swing_for_hand(HeldHand hand, const ActiveEffects& effects, const BreathingEffects& breathing);
  bool start_swing(HeldHand hand, std::int32_t base, SwingAnimation type, const ActiveEffects& effects,
                   const BreathingEffects& breathing);
  bool start_attack_swing(HeldHand hand, const ItemStack* stack, const ActiveEffects& effects,
                          const BreathingEffects& breathing);
  // `charge` is the attack charge 0..1 the main hand rises toward (cubed).
  void tick(const PlayerInventory& inventory, float charge);
  // Drops the hand of slot `kind` out of view, so that it rises again as after a change of item.
  void reset_equip_progress(ItemSlotKind kind);
  static void update_hand_stack(HandEquip& equip, const ItemStack* current);
};

namespace hand_animation {

// The hand a use from a hand slot swings: the offhand for the offhand slot, else the main hand.
HeldHand swinging_hand_of(ItemSlotKind kind);

// The swing of a stack that names no attack animation.
AttackAnimation spear_default(std::string_view item_id);
// The length of a swing of base length `base` under haste, conduit power and mining fatigue.
std::int32_t swing_duration(std::int32_t base, const ActiveEffects& effects, const BreathingEffects& breathing);

}  // namespace hand_animation

// Interpolation of (previous, current) pairs between ticks, partial tick clamped to 0..1.
struct TickLerp {
  static float value_at(std::pair<float, float> a, float partial);
  static float product_at(std::pair<float, float> a, std::pair<float, float> b, float partial);
  static float eased_quarter_turn(std::pair<float, float> swing, float partial);
  // A swing that wrapped from near 1 back to near 0 keeps moving forward.
  static float wrapped_value_at(std::pair<float, float> swing, float partial);
};

}  // namespace loam
