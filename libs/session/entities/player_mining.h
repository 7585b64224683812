#pragma once

// What the attack button's breaking reads of the player and what its release resets.

#include "session/entities/player_state.h"
#include "session/items/tools.h"

namespace loam::breaking {

// Kind 25.
void release(PlayerState& player);
// What the break speed reads of the player: its mining values and its haste, conduit power and
// mining fatigue effects.
MiningParams mining_context(const PlayerState& player);

}  // namespace loam::breaking
