#pragma once

#include <cstdint>

#include "session/entities/player_phase_state.h"

namespace loam {

struct LoadedGame;

inline constexpr double kPlayerHalfWidth = static_cast<double>(0.3f);
inline constexpr std::int32_t kFullAir = 300;

namespace breathing {

// The box height of a pose: standing, crouching, then crawling and swimming.
double pose_height(std::uint8_t pose);
// The player's box at its position (origin-relative) with the height of its pose.
PlayerBox player_box(const std::array<double, 3>& position, std::uint8_t pose);

// Measures the fluids round the player, counts burning down, and spends or refills the air.
void run(LoadedGame& game);

}  // namespace breathing
}  // namespace loam
