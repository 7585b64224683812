#pragma once

#include <cstdint>

#include "session/game/installed_tables.h"

namespace loam {

// `LoadedGame::farmland_moisture_step` and `farmland_needs_tick` are declared with the game.

// The fluid bits of the farmland water tag are kept with the installed tables.

// The hydration search reaches this far from the farmland on each horizontal axis, at its own level
// and one above.
inline constexpr std::int32_t kHydrationReach = 4;

}  // namespace loam
