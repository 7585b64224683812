#pragma once

#include "session/entities/player_phase_state.h"
#include "session/game/world/game_event_emission.h"

namespace loam {

// The step or swim game event of the tick's movement, at most one: the player's step count moves on
// and the event reaches the sensors through `events`, which also gives the player and the blocks.
void movement_game_events(const GameEventContext& events, PlayerPhaseState& player_phases,
                          const MovementEventInput& input);

}  // namespace loam
