#pragma once

#include <array>
#include <cstdint>

#include "session/entities/player_phase_state.h"
#include "session/residency/game_mode.h"
#include "session/residency/player_data.h"

namespace loam {

struct LoadedGame;
struct PlayerPhaseState;
struct PlayerState;

namespace travel_phase {

// Where the two worlds' moves part.
struct MoveRules {
  // The demo measures the walked distance on the travel's horizontal movement in double precision;
  // the saved world on the position's change in single precision.
  bool walk_from_movement = false;
};

// The fluids the player was in during the move, for its exhaustion.
struct MoveFluids {
  bool eyes_in_water = false;
  bool swimming = false;
  bool in_water = false;
};

// What one travel leaves to count: the walked distance, the exhaustion of moving outside creative and
// spectator mode, and the end of flight on landing. `before` is the feet position before the travel;
// each world travels and keeps its own report of the move before this.
void count_move(PlayerState& player, HealthAndFood& vitals, const std::array<double, 3>& before,
                const TravelResult& result, const MoveFluids& fluids, MoveRules rules);

// Moves the player once and keeps the report, the contacts of the swept box, the walked distance and
// the exhaustion of the movement.
void run(LoadedGame& game);

}  // namespace travel_phase
}  // namespace loam
