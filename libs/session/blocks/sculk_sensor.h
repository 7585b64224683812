#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "session/game/sculk_phase.h"

namespace loam {

// A received redstone signal: `known` false when some block on its way could not be decided.
struct SignalReading {
  bool known = false;
  std::uint8_t level = 0;
  friend bool operator==(const SignalReading&, const SignalReading&) = default;
};

namespace sculk_sensor {

// The unit vector of a calibrated sensor's facing; none for a plain sensor or another text.
std::optional<IVec3> facing_vector(const SculkSensorState& sensor);

// 1 the sensor reacts, 0 it does not, 2 undecided (a calibrated sensor whose input is unknown).
// `own_block`: the event's source block is the sensor's own block.
std::uint8_t sensor_accepts_vibration(const SculkSensorState& sensor, std::string_view event, bool own_block,
                                      SignalReading input);

}  // namespace sculk_sensor
}  // namespace loam
