#pragma once

#include "world/collision.h"

namespace loam {

struct Session;
struct DemoTravelRequest;

namespace travel {

// The demo player's travel in the mode its tick chose, over the demo world's blocks.
DVec3 demo_travel(Session& session, const DemoTravelRequest& request);

}  // namespace travel
}  // namespace loam
