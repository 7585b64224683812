#pragma once

#include "core/position.h"

namespace loam {

struct LoadedGame;

namespace resident_entities {

// Brings the saved dropped items, experience orbs and falling blocks of the resident chunks into play,
// each chunk and kind once; what cannot be imported becomes a diagnostic.
void import_saved_entities(LoadedGame& game);

}  // namespace resident_entities

// After the block at `relative` became solid: lifts the player (not in spectator mode, and without
// interpolation), dropped items, experience orbs and falling blocks out of it.
void push_entities_out_of_blocks(LoadedGame& game, const IVec3& relative);

}  // namespace loam
