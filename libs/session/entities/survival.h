#pragma once

// The player's survival bookkeeping beside damage itself: status effects added and removed (the
// breathing effects kept apart), and the food step with its exhaustion, natural regeneration and
// starvation.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/shared.h"
#include "session/entities/damage.h"
#include "session/entities/player_phase_state.h"
#include "session/items/consumables.h"
#include "session/items/effects.h"
#include "session/items/event_queues.h"
#include "session/items/item_stack.h"
#include "session/items/item_use.h"

namespace loam {

namespace survival {

// The hunger a food outcome with the hunger flag gives.
inline constexpr std::int32_t kFoodHungerDuration = 600;
// The fire ticks of a fire contact and of lava.
inline constexpr std::int32_t kFireContactTicks = 160;
inline constexpr std::int32_t kLavaTicks = 300;

// The slot of a consumed effect among the player's slots.
EffectSlotId effect_slot(EffectId effect);
bool is_breathing_effect(EffectId effect);
StatusEffect status_effect(const EffectInstance& instance);

// Not for the breathing effects, which have slots of their own; whether the slot changed.
bool add_effect(const PlayerDamageContext& context, const EffectInstance& instance);
void remove_effect(const PlayerDamageContext& context, EffectId effect);

// Exhaustion paid in saturation then food, then natural healing or starvation on the food timer.
FoodStepAnswer food_exhaustion_step(PlayerVitals& vitals, bool natural_regeneration, std::uint8_t difficulty);
// Heals while 0 < health < maximum, never past the maximum: a health above its maximum (a saved
// player's may be) is left as it is rather than lowered.
void heal(PlayerVitals& vitals, float amount);
// The peaceful difficulty's (0) healing with the natural regeneration rule on, in the tick numbered
// `tick` (ticks before it + 1): every 20th heals 1 and adds 1 saturation while below 20, every 10th adds
// 1 food while below 20.
void peaceful_regeneration(PlayerVitals& vitals, std::uint64_t tick, const FoodRules& rules);

}  // namespace survival
}  // namespace loam
