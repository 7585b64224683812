#pragma once

#include <array>
#include <cstdint>

namespace loam {

struct LoadedGame;
struct PlayerPhaseState;

namespace travel_phase {

// The movement report: zero motion while the player stays put for up to 19 ticks.
void report_movement(PlayerPhaseState& state, const std::array<double, 3>& absolute);
// The exhaustion of moving by `movement`; none when the rounded distance is 0.
float movement_exhaustion(const std::array<double, 3>& movement, bool eyes_in_water, bool swimming, bool in_water,
                          bool sprinting, bool on_ground);

// Moves the player once and keeps the report, the contacts of the swept box, the walked distance and
// the exhaustion of the movement.
void run(LoadedGame& game);

}  // namespace travel_phase
}  // namespace loam
