#pragma once

#include "session/entities/player_phase_state.h"

namespace loam {

struct LoadedGame;

// The step or swim game event of the tick's movement, at most one.
void movement_game_events(LoadedGame& game, const MovementEventInput& input);

}  // namespace loam
