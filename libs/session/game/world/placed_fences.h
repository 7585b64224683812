#pragma once

#include <cstdint>

#include "core/position.h"
#include "session/blocks/records/block_uses.h"
#include "world/block_state.h"

namespace loam {

struct BlockWrites;
struct LoadedGame;
struct StateTables;
struct TickSchedule;

// Fences placed by the player and their arms kept in step with their neighbours. Positions are
// relative to the world origin.
namespace fences {

// Recomputes the fence arm at `fence` toward its changed neighbour; true when the block is a fence.
bool connection_state_update(BlockWrites& writes, const TickSchedule& schedule, const StateTables& tables,
                             std::uint8_t fast_lava, const IVec3& fence, BlockStateId fence_state,
                             const IVec3& direction, BlockStateId neighbour_state);
// A link of the place chain: a fence with an arm toward every neighbour it connects to.
PlaceAnswer place_fence(LoadedGame& game, PlaceAnswer previous, const RayHit& hit);

}  // namespace fences
}  // namespace loam
