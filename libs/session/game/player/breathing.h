#pragma once

#include <cstdint>

#include "session/entities/player_phase_state.h"

namespace loam {

struct LoadedGame;

using breathing::kPlayerHalfWidth;
inline constexpr std::int32_t kFullAir = 300;

namespace breathing {

// Measures the fluids round the player, counts burning down, and spends or refills the air.
void run(LoadedGame& game);

}  // namespace breathing
}  // namespace loam
