#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/position.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/block_writes.h"
#include "session/blocks/changes/rule_caches.h"
#include "session/blocks/changes/rule_records.h"
#include "session/blocks/fluids/fluid_ticks.h"
#include "session/blocks/fluids/lava_mixing.h"
#include "session/game/world/block_loot_rolls.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/residency/scheduled_ticks.h"
#include "world/block_state.h"
#include "world/fluid_sim.h"
#include "world/loaded.h"

namespace loam {

struct EventQueues;
struct LoadedGame;

// What one write of the fluid simulation touches beside the block writes: interning with the fluid
// states it remembers, the cell forms a waterlog check reads, a washed plant's loot, the lava
// extinguish events and the fluid queue a waterlogged block's tick goes to.
struct FluidWriteRecords {
  BlockWrites& writes;
  StateTables tables;
  BlockRuleCaches& rule_caches;
  BlockLootContext loot;
  EventQueues& queues;
  TickSchedule schedule;

  // From whatever holds these sub-states under the game's names, as `BlockReads` is built.
  template <class Holder>
  requires requires(Holder& h) {
    { h.rule_caches } -> std::convertible_to<BlockRuleCaches&>;
    { h.queues } -> std::convertible_to<EventQueues&>;
  }
  FluidWriteRecords(BlockWrites& writes, Holder& holder)
      : writes(writes),
        tables(holder),
        rule_caches(holder.rule_caches),
        loot(holder),
        queues(holder.queues),
        schedule(holder) {}
};

namespace fluid_ticks {

// The due pairs taken out of the fluid queue for this tick, with the ordering's run order when it
// agrees; the ticks that must wait are already back in the queue or parked.
std::vector<std::pair<TickKey, FluidTickPayload>> choose_due_ticks(ScheduledTicks& scheduled, const BlockReads& reads,
                                                                   TickClock now);

// Schedules a fluid tick after `delay` unless one for that fluid is pending at the position, and
// offers it to the fluid ordering.
void schedule_fluid_tick(const TickSchedule& schedule, const IVec3& relative, const FluidState& fluid,
                         std::int32_t delay);
// Fluid ticks.
// The tick's phase of due fluid ticks: at most 65,536 run, in the saved order while the fluid
// ordering agrees with the queue, else by key; ticks that cannot run yet go back under their keys.
void run_fluid_ticks(LoadedGame& game);
// The interned water or lava block whose "level" stands for `fluid`, remembered in `known_ids` for the
// registry it was interned in.
BlockStateId fluid_block_state(const StateTables& tables, FluidStateIds& known_ids, const FluidState& fluid);
// One write of the simulation run for a fluid of kind `ticked`; false when the planner refused it
// or a washed plant's loot could not be rolled.
bool apply_fluid_write(const FluidWriteRecords& records, const FluidWrite& write, FluidState::Fluid ticked,
                       const FluidEnv& env);

// Replaces lava touched by water (or on soul soil beside blue ice); true when it was replaced.
bool mix_lava_and_water(BlockWrites& writes, std::uint64_t ticks_completed, EventQueues& queues, const IVec3& relative);

}  // namespace fluid_ticks
// A water tick after 5 when the state is a water or lava block holding water.
void recheck_fluid_source(const BlockReads& reads, const TickSchedule& schedule, const IVec3& relative,
                          BlockStateId state);

}  // namespace loam
