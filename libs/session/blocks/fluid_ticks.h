#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace loam {

// Fluid ticks taken from the queue in one tick at most; the rest stay due for later ticks.
inline constexpr std::size_t kFluidTicksPerTick = 65536;

inline constexpr std::int32_t kWaterTickDelay = 5;
inline constexpr std::int32_t kLavaTickDelay = 30;
inline constexpr std::int32_t kFastLavaTickDelay = 10;

namespace fluid_ticks {

// The name a fluid tick has in the tick orderings: "voxelmoor:water", "voxelmoor:flowing_water",
// "voxelmoor:lava" or "voxelmoor:flowing_lava".
std::string tick_name(bool lava, bool source);

}  // namespace fluid_ticks
}  // namespace loam
