#pragma once

#include <cstdint>

#include "session/blocks/state_caches.h"
#include "world/collision.h"

namespace loam {

// 0 no rain, 1 rain, 2 unknown.
inline constexpr std::uint8_t kNoRain = 0;
inline constexpr std::uint8_t kRain = 1;
inline constexpr std::uint8_t kRainUnknown = 2;

// Whether rain falls on an entity at `position` (relative to the query's base) with a box of
// `height`: on its feet block, or else on its head block.
std::uint8_t entity_in_rain(const DVec3& position, double height, const RainQuery& query);

}  // namespace loam
