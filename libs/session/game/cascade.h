#pragma once

#include "core/position.h"
#include "world/block_state.h"

namespace loam {

struct LoadedGame;

// Runs the consequences of one committed change at `position` (relative to the origin).
void apply_block_change(LoadedGame& game, const IVec3& position, BlockStateId old_id, BlockStateId new_id);

}  // namespace loam
