#pragma once

#include <concepts>
#include <cstdint>

#include "session/entities/player_state.h"
#include "session/entities/survival.h"
#include "session/items/effects.h"

namespace loam {

struct LoadedGame;

namespace status_effects {

// Where the two worlds' effect steps part.
struct EffectRules {
  // The saved world counts the breathing slots down before poison acts; the demo after the other
  // effects. Nothing between reads them, but the order is each world's own.
  bool breathing_first = true;
  // The saved world reads the hunger amplifier in its five bits; the demo takes the whole byte.
  bool hunger_amplifier_bits = true;
};

// The effects that act this tick, read before they act.
struct DueEffects {
  bool poison = false;
  bool regeneration = false;
};

// Which of the speed and slowness amplifiers the countdown changed.
struct SpeedChange {
  bool speed = false;
  bool slowness = false;
  bool any() const { return speed || slowness; }
};

// Where poison and regeneration are due, the saved world's breathing slots first counted down. Each
// world then lets them act by its own health rules before `count_down`.
DueEffects effects_due(PlayerState& player, EffectRules rules);
// Hunger and the countdowns of the player's effect and breathing slots. Hunger's exhaustion is paid
// only with health above 0 outside creative and spectator mode; jump boost that runs out takes its
// share of the safe fall distance with it.
SpeedChange count_down(PlayerState& player, SurvivalState& survival, EffectRules rules);

// What the effect step reaches of a game's world: what it does before the effects are read (the
// saved world's location effects and effect journal), poison's hurt of 1.0 of "voxelmoor:magic" by
// its own rules, a check of the health the two effects left against `before` where both acted, and
// what it does after the countdown with the speed and slowness changes.
template <typename World>
concept EffectWorld = requires(World& w, const DueEffects& due, const HealthAndFood& before, SpeedChange changed) {
  w.before_effects();
  w.poison();
  w.after_poison_and_regeneration(due, before);
  w.after_count_down(changed);
};

// The effect step over either game: poison acts only above 1.0 health, regeneration heals 1.0, then
// the countdowns.
template <EffectWorld World>
void run(PlayerState& player, SurvivalState& survival, World& world, EffectRules rules) {
  world.before_effects();
  const DueEffects due = effects_due(player, rules);
  HealthAndFood& vitals = survival.health_and_food;
  const HealthAndFood before = vitals;
  if (due.poison && vitals.health > 1.0f) world.poison();
  if (due.regeneration) survival::heal(vitals, 1.0f);
  world.after_poison_and_regeneration(due, before);
  world.after_count_down(count_down(player, survival, rules));
}

// Location effects on a block change, the effects view, the breathing and status effect countdowns,
// and poison, regeneration and hunger.
void run(LoadedGame& game);

}  // namespace status_effects
}  // namespace loam
