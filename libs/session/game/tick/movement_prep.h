#pragma once

#include <cstdint>

namespace loam {

struct LoadedGame;

namespace movement_prep {

// The slipperiness of the block under the player, read before the fluids are measured.
void slipperiness(LoadedGame& game);
// Swimming and currents, the sprint conditions and the sprint step, the jump, gravity and speed for
// the travel step, flight, climbing, the camera bob, peaceful regeneration and the jump's exhaustion.
void run(LoadedGame& game);

}  // namespace movement_prep
}  // namespace loam
