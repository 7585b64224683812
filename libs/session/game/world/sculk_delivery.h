#pragma once

#include <cstdint>

namespace loam {

struct LoadedGame;

// How long a sensor stays active after a vibration arrived, and the delivery of arrived vibrations.
namespace sculk_delivery {

inline constexpr std::int32_t kSensorActiveTicks = 30;
inline constexpr std::int32_t kCalibratedActiveTicks = 10;

// The hook of the driver's last after-tick step: arrived vibrations go to the sculk sensors.
void deliver_sculk_vibrations(LoadedGame& game);

}  // namespace sculk_delivery
}  // namespace loam
