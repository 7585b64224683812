#pragma once

#include "core/error.h"
#include "core/position.h"
#include "session/residency/deferred_updates.h"
#include "world/block_state.h"

namespace loam {

struct BlockWrites;
struct LoadedGame;
struct TickSchedule;

// Reshapes the stairs at `relative` from their neighbours through `writes`, or files them under each
// neighbour chunk that is not complete yet. False when `state` is no stairs this game knows; an error
// only from setting the block.
Result<bool> refresh_stairs_shape(BlockWrites& writes, const TickSchedule& schedule, DeferredUpdates& deferred,
                                  const IVec3& relative, BlockStateId state);
// Runs the connection updates whose chunks are complete now.
void apply_deferred_connections(LoadedGame& game);

}  // namespace loam
