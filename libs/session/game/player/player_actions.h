#pragma once

#include <array>
#include <cstdint>

#include "session/entities/player_state.h"

namespace loam {

// The look is held within a quarter turn above and below the horizon.
inline constexpr float kPitchLimit = 1.5707964f;

}  // namespace loam
