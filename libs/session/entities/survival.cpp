/*
 * Keeps a player's status effect slots, healing and food timer, working on the context and vitals
 * the caller passes in. Effects are added and removed through their slot, and a change to jump
 * boost also refreshes its modifier. The food step spends exhaustion, then picks fast healing,
 * slow healing or starvation; it returns that outcome and leaves health itself unchanged.
 */
#include "session/entities/survival.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/error.h"
#include "core/saturating.h"
#include "session/entities/fall.h"
#include "session/items/effects.h"

namespace loam::survival {
namespace {

// The consumed effects in `EffectId` order, as slots of the player.
constexpr std::array<EffectSlotId, 15> kEffectSlots = {
    EffectSlotId::Hunger,         EffectSlotId::Poison,         EffectSlotId::NightVision,
    EffectSlotId::FireResistance, EffectSlotId::WaterBreathing, EffectSlotId::Regeneration,
    EffectSlotId::JumpBoost,      EffectSlotId::SlowFalling,    EffectSlotId::Speed,
    EffectSlotId::Slowness,       EffectSlotId::Resistance,     EffectSlotId::Levitation,
    EffectSlotId::DolphinsGrace,  EffectSlotId::ConduitPower,   EffectSlotId::BreathOfTheNautilus,
};

// Ends in a fatal error on a breathing effect, so callers must sort those out with
// is_breathing_effect first.
EffectSlot& active_slot(ActiveEffects& effects, EffectId effect) {
  if (is_breathing_effect(effect))
    fatal("internal error: entered unreachable code: breathing effects are handled separately");
  return effects.slot(effect_slot(effect));
}

// A saved timer may sit at the top of its range; it stays there rather than wrapping.
std::int32_t advance_timer(std::int32_t& timer) {
  if (timer < std::numeric_limits<std::int32_t>::max()) ++timer;
  return timer;
}

}  // namespace

// The enumerator's value is the index, so the table must follow any change of order in EffectId.
EffectSlotId effect_slot(EffectId effect) { return kEffectSlots[static_cast<std::size_t>(effect)]; }

bool is_breathing_effect(EffectId effect) {
  return effect == EffectId::WaterBreathing || effect == EffectId::ConduitPower ||
         effect == EffectId::BreathOfTheNautilus;
}

StatusEffect status_effect(const EffectInstance& instance) {
  StatusEffect effect;
  effect.duration = instance.duration;
  effect.amplifier = instance.amplifier;
  effect.flags = {instance.ambient, instance.show_particles, instance.show_icon};
  return effect;
}

bool add_effect(const PlayerDamageContext& context, const EffectInstance& instance) {
  EffectSlot& slot = active_slot(context.effects, instance.effect);
  bool changed = true;
  if (!slot.effect) {
    slot.effect = status_effect(instance);
  } else {
    changed = EffectSlot::apply(*slot.effect, status_effect(instance));
  }
  // The refresh comes after the slot is written and is skipped when apply reports no change.
  if (changed && instance.effect == EffectId::JumpBoost) fall::refresh_jump_boost_modifier(context);
  return changed;
}

void remove_effect(const PlayerDamageContext& context, EffectId effect) {
  EffectSlot& slot = active_slot(context.effects, effect);
  // Read before the reset, which would hide whether there was anything to remove.
  const bool occupied = slot.effect.has_value();
  slot.effect.reset();
  if (occupied && effect == EffectId::JumpBoost) fall::refresh_jump_boost_modifier(context);
}

void heal(PlayerVitals& v, float amount) {
  if (v.health > 0.0f && v.health < v.max_health) v.health = std::min(v.max_health, v.health + amount);
}

void peaceful_regeneration(PlayerVitals& v, std::uint64_t tick, const FoodRules& rules) {
  if (!rules.natural_regeneration || rules.difficulty != 0) return;
  if (tick % 20 == 0) {
    heal(v, 1.0f);
    if (v.saturation < 20.0f) v.saturation += 1.0f;
  }
  if (tick % 10 == 0 && v.food_level < 20) ++v.food_level;
}

FoodStepAnswer food_exhaustion_step(PlayerVitals& v, bool natural_regeneration, std::uint8_t difficulty) {
  // One call pays 4 exhaustion at most: 9 drops to 5, and the next call takes it to 1. A
  // saturation of 0.5 still covers a whole payment. On difficulty 0 the exhaustion is spent but
  // food stays.
  if (v.exhaustion > 4.0f) {
    v.exhaustion -= 4.0f;
    if (v.saturation > 0.0f) {
      v.saturation = std::max(v.saturation - 1.0f, 0.0f);
    } else if (difficulty != 0) {
      v.food_level = std::max(v.food_level - 1, 0);
    }
  }
  const bool hurt_state = v.health > 0.0f && v.health < v.max_health;
  if (natural_regeneration && v.saturation > 0.0f && hurt_state && v.food_level >= 20) {
    // Counting from 0, the tenth call heals. Saturation 3 then adds 3 exhaustion and heals 0.5;
    // from 6 upward it heals 1.
    if (advance_timer(v.food_tick_timer) > 9) {
      const float amount = std::min(v.saturation, 6.0f);
      v.exhaustion = std::min(v.exhaustion + amount, 40.0f);
      v.food_tick_timer = 0;
      return FoodStepAnswer{FoodStep::Heal, amount / 6.0f};
    }
    return FoodStepAnswer{};
  }
  if (natural_regeneration && hurt_state && v.food_level >= 18) {
    // The branches share one timer: a count of 50 reached here heals at once if the fast branch
    // takes over.
    if (advance_timer(v.food_tick_timer) > 79) {
      v.exhaustion = std::min(v.exhaustion + 6.0f, 40.0f);
      v.food_tick_timer = 0;
      return FoodStepAnswer{FoodStep::Heal, 1.0f};
    }
    return FoodStepAnswer{};
  }
  if (v.food_level <= 0) {
    if (advance_timer(v.food_tick_timer) >= 80) {
      v.food_tick_timer = 0;
      // Difficulty 3 starves at whatever health, 2 stops at 1, and the others stop at 10. The
      // timer restarts even when no damage is due.
      if (v.health > 10.0f || difficulty == 3 || (difficulty == 2 && v.health > 1.0f)) {
        return FoodStepAnswer{FoodStep::Starving, 0.0f};
      }
    }
    return FoodStepAnswer{};
  }
  // Neither healing nor starving applies, so a partly run timer is dropped.
  v.food_tick_timer = 0;
  return FoodStepAnswer{};
}

}  // namespace loam::survival
