#pragma once

#include "session/entities/player_phase_state.h"

namespace loam {

struct Session;
struct DemoTravelRequest;

namespace travel {

// The demo player's travel in the mode its tick chose, over the demo world's blocks.
TravelResult demo_travel(Session& session, const DemoTravelRequest& request);

}  // namespace travel
}  // namespace loam
