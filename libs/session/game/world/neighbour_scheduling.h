#pragma once

#include <cstdint>

#include "core/position.h"
#include "session/game/world/block_tick_scheduling.h"
#include "world/block_state.h"

namespace loam {

struct BlockReads;
struct BlockWrites;
struct TickSchedule;

// Neighbour scheduling.
// A water tick after 5 at a water (or waterlogged water) block; true when one was scheduled.
bool schedule_water_tick_at(const BlockReads& reads, const TickSchedule& schedule, const IVec3& relative);
// Falling block ticks for sand, red sand and gravel beside the position, and water ticks for water
// sources beside it (flowing water too with `admit_flowing`); lava never.
void notify_neighbour_ticks(const BlockReads& reads, const TickSchedule& schedule, const IVec3& relative,
                            bool admit_flowing);
// Plans and commits one block change; false when it could not be planned.
bool plan_and_commit_block_change(BlockWrites& writes, const IVec3& relative, BlockStateId state, std::uint8_t flags);

}  // namespace loam
