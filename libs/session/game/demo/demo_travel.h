#pragma once

#include "session/entities/player_phase_state.h"

namespace loam {

struct Session;

namespace travel {

// The demo player's travel in the mode and with the values its tick chose (the phase state's travel
// values), over the demo world's blocks.
TravelResult demo_travel(Session& session);

}  // namespace travel
}  // namespace loam
