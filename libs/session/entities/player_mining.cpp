/*
 * Clears the attack button's state and packs the player's mining values, effects and footing into
 * the parameters of the break speed.
 */
#include "session/entities/player_mining.h"

#include <utility>

namespace loam::breaking {

void release(PlayerState& player) {
  player.actions.attack_held = 0;
  player.actions.attack_result = 0;
  player.mining.reset();
}

MiningParams mining_context(const PlayerState& player) {
  const auto presence = [](const EffectSlot& slot) -> std::pair<std::uint8_t, std::uint8_t> {
    // The presence flag is needed because amplifier 0 belongs to an active effect: {1, 0} is its
    // lowest level, {0, 0} no effect.
    if (!slot.effect) return {0, 0};
    return {1, slot.effect->amplifier};
  };
  const auto [haste, haste_amp] = presence(player.effects.slot(EffectSlotId::Haste));
  // Conduit power sits in the breathing slots, not among the general effects.
  const auto [conduit, conduit_amp] = presence(player.breathing.slot(EffectSlotId::ConduitPower));
  const auto [fatigue, fatigue_amp] = presence(player.effects.slot(EffectSlotId::MiningFatigue));
  return {player.mining_values.efficiency,
          player.mining_values.break_speed,
          player.mining_values.submerged_speed,
          haste,
          haste_amp,
          conduit,
          conduit_amp,
          fatigue,
          fatigue_amp,
          player.on_ground != 0,
          player.eyes_in_water != 0};
}

}  // namespace loam::breaking
