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

// What the effect steps ask of the player's world beside the player's records.
class EffectTarget {
 public:
  virtual ~EffectTarget() = default;
  // Poison then regeneration, each when `due`; the player's own health rules decide whether it acts.
  virtual void poison_and_regeneration(bool poison, bool regeneration) = 0;
  // The speed or slowness amplifier differs after the countdown.
  virtual void speed_effects_changed(bool speed, bool slowness) = 0;
};

// Poison, regeneration, hunger and the countdowns of the player's effect and breathing slots. Hunger's
// exhaustion is paid only with health above 0 outside creative and spectator mode; jump boost that runs
// out takes its share of the safe fall distance with it.
void tick_effects(PlayerState& player, SurvivalState& survival, EffectTarget& target, EffectRules rules);

// Location effects on a block change, the effects view, the breathing and status effect countdowns,
// and poison, regeneration and hunger.
void run(LoadedGame& game);

}  // namespace status_effects
}  // namespace loam
