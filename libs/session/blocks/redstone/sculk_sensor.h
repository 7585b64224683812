#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/position.h"
#include "session/blocks/redstone/redstone_signal.h"
#include "session/residency/vibrations.h"
#include "world/block_state.h"

namespace loam {

// A sculk sensor's state as its properties give it.
// The phase is the index of the "sculk_sensor_phase" text.
enum class SensorPhase : std::uint8_t { Inactive = 0, Active = 1, Cooldown = 2 };

struct SculkSensorState {
  SensorVariant variant = SensorVariant::Plain;
  std::string facing;  // calibrated only
  bool waterlogged = false;
  SensorPhase phase = SensorPhase::Inactive;
  std::uint8_t power = 0;
  std::uint8_t extra = 0;  // carried over unchanged
};

std::optional<SculkSensorState> parse_sculk_sensor_state(const BlockState& state);
// None when the values do not make a sensor (power 16 or more, a facing that is not horizontal).
std::optional<BlockState> sculk_sensor_block_state(const SculkSensorState& sensor);

namespace sculk_sensor {

// Indexed by `SensorVariant`.
inline constexpr std::array<std::string_view, 2> kSensorNames = {"voxelmoor:sculk_sensor",
                                                                 "voxelmoor:calibrated_sculk_sensor"};

// The unit vector of a calibrated sensor's facing; none for a plain sensor or another text.
std::optional<IVec3> facing_vector(const SculkSensorState& sensor);

// Whether the sensor reacts; undecided for a calibrated sensor whose input is unknown, which the
// listener treats as no. `own_block`: the event's source block is the sensor's own block.
OptionalBool sensor_accepts_vibration(const SculkSensorState& sensor, std::string_view event, bool own_block,
                                      SignalReading input);

// The strength an arrived vibration gives a sensor: 15 - floor(distance * factor), at least 1.
inline constexpr double kSensorFactor = 1.875;             // 15 / 8
inline constexpr double kCalibratedSensorFactor = 0.9375;  // 15 / 16
std::uint8_t vibration_power(float distance, bool calibrated);

}  // namespace sculk_sensor
}  // namespace loam
