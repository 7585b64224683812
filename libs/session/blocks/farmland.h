#pragma once

#include <cstdint>

namespace loam {

// `LoadedGame::farmland_moisture_step` and `farmland_needs_tick` are declared with the game.

// The fluid bits of the farmland water tag.
inline constexpr std::uint8_t kFarmlandEmpty = 1;
inline constexpr std::uint8_t kFarmlandWater = 2;
inline constexpr std::uint8_t kFarmlandFlowingWater = 4;
inline constexpr std::uint8_t kFarmlandLava = 8;
inline constexpr std::uint8_t kFarmlandFlowingLava = 16;

// The hydration search reaches this far from the farmland on each horizontal axis, at its own level
// and one above.
inline constexpr std::int32_t kHydrationReach = 4;

}  // namespace loam
