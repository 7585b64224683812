#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/position.h"
#include "session/blocks/lava_mixing.h"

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
// Queues the extinguish sound at `absolute` for the tick after `ticks_completed`; the record dropped
// to make room comes back.
std::optional<LavaExtinguishEvent> push_lava_extinguish(std::uint64_t ticks_completed, EventQueues& queues,
                                                        const IVec3& absolute);

}  // namespace fluid_ticks
}  // namespace loam
