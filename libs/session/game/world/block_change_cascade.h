#pragma once

#include <cstdint>

#include "core/position.h"
#include "world/block_state.h"

namespace loam {

struct LoadedGame;

// Runs the consequences of one committed change at `position` (relative to the origin).
void apply_block_change(LoadedGame& game, const IVec3& position, BlockStateId old_id, BlockStateId new_id);
// Runs the queued changes' consequences in order, each of which may queue more; a call made while
// they run returns at once and leaves the rest to the running one.
void drain_block_changes(LoadedGame& game);

// 0 no, 1 yes, 2 cannot tell.
std::uint8_t crop_can_survive(LoadedGame& game, const IVec3& position);

}  // namespace loam
