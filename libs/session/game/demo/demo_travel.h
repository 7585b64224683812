#pragma once

#include <array>

#include "session/entities/player_phase_state.h"

namespace loam {

class BlockWorld;
struct PlayerState;
struct Session;

namespace travel {

// The demo player's walking and sprinting speeds, kept on its record and computed again only when
// the speed or slowness effect changes.
struct MovementSpeeds {
  float walk = 0.0f;
  float sprint = 0.0f;
};
MovementSpeeds demo_movement_speeds(PlayerState& player);

// Whether the player's box of `height` with its feet at `feet` meets no demo block shape.
bool demo_box_free(const BlockWorld& world, const std::array<double, 3>& feet, double height);

// The demo player's travel in the mode and with the values its tick chose (the phase state's travel
// values), over the demo world's blocks.
TravelResult demo_travel(Session& session);

}  // namespace travel
}  // namespace loam
