#pragma once

#include <array>
#include <concepts>
#include <cstdint>

#include "session/entities/player_phase_state.h"
#include "session/entities/player_state.h"
#include "session/residency/game_mode.h"
#include "session/residency/player_data.h"

namespace loam {

struct LoadedGame;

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

// What the travel reaches of a game's world: the move over its blocks in the mode the preparation
// chose; what that world keeps of the move besides (the saved world's report, contacts and hard
// collision); and the fluids the player was in, for the move's exhaustion.
template <typename World>
concept TravelWorld = requires(World& w, const World& cw, const TravelResult& result) {
  { w.move() } -> std::same_as<TravelResult>;
  w.after_move(result);
  { cw.move_fluids() } -> std::same_as<MoveFluids>;
};

// Moves the player once over either game, keeps what its world keeps of the move, and counts the
// walked distance, the exhaustion of the movement and the end of flight on landing.
template <TravelWorld World>
void run(PlayerState& player, PlayerPhaseState& phases, HealthAndFood& vitals, World& world, MoveRules rules) {
  const std::array<double, 3> before = player.position;
  phases.travel_result = world.move();
  world.after_move(phases.travel_result);
  count_move(player, vitals, before, phases.travel_result, world.move_fluids(), rules);
}

// The saved game's travel.
void run(LoadedGame& game);

}  // namespace travel_phase
}  // namespace loam
