#pragma once

#include "core/position.h"
#include "session/items/mining_state.h"

namespace loam::testing {

// A breaking state on the block at `position` that has come `progress` of the way.
MiningState breaking_at(const IVec3& position, float progress);

}  // namespace loam::testing
