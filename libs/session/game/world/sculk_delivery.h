#pragma once

#include <cstdint>

namespace loam {

struct LoadedGame;

// The strength an arrived vibration gives a sensor: 15 - floor(distance * factor), at least 1.
namespace sculk_delivery {

inline constexpr double kSensorFactor = 1.875;             // 15 / 8
inline constexpr double kCalibratedSensorFactor = 0.9375;  // 15 / 16
inline constexpr std::int32_t kSensorActiveTicks = 30;
inline constexpr std::int32_t kCalibratedActiveTicks = 10;

std::uint8_t vibration_power(float distance, bool calibrated);

// The hook of the driver's last after-tick step: arrived vibrations go to the sculk sensors.
void deliver_sculk_vibrations(LoadedGame& game);

}  // namespace sculk_delivery
}  // namespace loam
