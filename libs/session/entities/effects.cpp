/*
 * Maps an `EffectId` to static text by using its value as a table index, so the names must stay in
 * enum order.
 */
#include "session/entities/effects.h"

namespace loam {

std::string_view effect_name(EffectId id) {
  static constexpr std::array<std::string_view, kEffectCount> kNames = {
      "night_vision",
      "fire_resistance",
      "jump_boost",
      "resistance",
      "slow_falling",
      "levitation",
      "speed",
      "slowness",
      "dolphins_grace",
      "haste",
      "mining_fatigue",
      "hunger",
      "poison",
      "regeneration",
      "luck",
      "unluck",
      "water_breathing",
      "conduit_power",
      "breath_of_the_nautilus",
  };
  // The index is unchecked: `id` must be below `kEffectCount`.
  return kNames[static_cast<std::size_t>(id)];
}

}  // namespace loam
