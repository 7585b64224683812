/*
 * Tells which way a calibrated sensor faces and whether a sensor reacts to a game event. Variant 1
 * first compares its input signal with the event's frequency; the own-block, frequency and phase
 * tests then apply to every variant.
 */
#include "session/blocks/sculk_sensor.h"

#include "session/blocks/game_events.h"

namespace loam::sculk_sensor {

std::optional<IVec3> facing_vector(const SculkSensorState& sensor) {
  if (sensor.variant != 1) return std::nullopt;
  if (sensor.facing == "west") return IVec3{-1, 0, 0};
  if (sensor.facing == "east") return IVec3{1, 0, 0};
  if (sensor.facing == "north") return IVec3{0, 0, -1};
  if (sensor.facing == "south") return IVec3{0, 0, 1};
  return std::nullopt;
}

std::uint8_t sensor_accepts_vibration(const SculkSensorState& sensor, std::string_view event, bool own_block,
                                      SignalReading input) {
  const std::uint8_t frequency = game_events::vibration_frequency(event);
  if (sensor.variant == 1) {
    // A level of 16 or more is handled like an unknown input.
    if (!input.known || input.level >= 16) return 2;
    // Level 0 filters nothing; at level 5 only events of frequency 5 go on.
    if (input.level != 0 && input.level != frequency) return 0;
  }
  // A sensor never hears its own placement or removal.
  if (own_block && (event == "block_place" || event == "block_destroy" || event == "voxelmoor:block_place" ||
                    event == "voxelmoor:block_destroy"))
    return 0;
  if (frequency == 0) return 0;
  return sensor.phase == 0 ? 1 : 0;
}

}  // namespace loam::sculk_sensor
