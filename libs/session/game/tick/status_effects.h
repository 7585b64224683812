#pragma once

#include <cstdint>

#include "session/items/effects.h"

namespace loam {

struct LoadedGame;
struct PlayerState;
struct SurvivalState;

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

// Location effects on a block change, the effects view, the breathing and status effect countdowns,
// and poison, regeneration and hunger.
void run(LoadedGame& game);

}  // namespace status_effects
}  // namespace loam
