#pragma once

#include <cstdint>

namespace loam {

struct LoadedGame;
struct PlayerPhaseState;
struct PlayerState;

namespace movement_prep {

// The lift of a flight started on the ground where it does not follow the travel's jump velocity.
inline constexpr double kFixedFlightLift = 0.42;

// Where a double jump into flight takes its lift and its sprinting push from.
struct FlightRules {
  // The travel's jump velocity, jump boost and block factor included; otherwise `kFixedFlightLift`.
  bool lift_from_travel = true;
  // Along the travel's heading (yaw in degrees minus 180) in double precision; otherwise along the
  // same facing through the single-precision sine of the body's yaw.
  bool push_from_travel_heading = true;
};

// The slipperiness of the block under the player, read before the fluids are measured.
void slipperiness(LoadedGame& game);
// Swimming and currents, the sprint conditions and the sprint step, the jump, gravity and speed for
// the travel step, flight, climbing, the camera bob, peaceful regeneration and the jump's exhaustion.
void run(LoadedGame& game);

// The previous walk distance and bob take the current ones; the bob eases towards the horizontal
// speed (at most 0.1) while on the ground, alive and not swimming.
void walk_bob(PlayerState& player, float health, bool swimming);
// The sprint step over the keys, the phase state's sprint conditions and the forward key's double-tap
// countdown.
void sprint(PlayerState& player, PlayerPhaseState& phases);
// A creative player's double jump toggles flying within a 7-tick window; outside creative mode
// flying is whether the player is a spectator.
void flight(PlayerState& player, PlayerPhaseState& phases, const FlightRules& rules);

}  // namespace movement_prep
}  // namespace loam
