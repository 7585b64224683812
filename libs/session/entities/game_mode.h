#pragma once

#include <cstdint>

namespace loam {

// A player's game mode; the codes are the saved "playerGameType" values, which stay bytes where they are
// kept and are read into this where a rule takes a mode.
enum class GameMode : std::uint8_t { Survival = 0, Creative = 1, Adventure = 2, Spectator = 3 };

}  // namespace loam
