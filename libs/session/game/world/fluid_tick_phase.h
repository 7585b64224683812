#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/position.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/block_writes.h"
#include "session/blocks/changes/rule_records.h"
#include "session/blocks/fluids/fluid_ticks.h"
#include "session/blocks/fluids/lava_mixing.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/residency/scheduled_ticks.h"
#include "world/block_state.h"
#include "world/fluid_sim.h"
#include "world/loaded.h"

namespace loam {

struct LoadedGame;

// The simulation's view of a game for one run: cells from the per-state caches, writes through the
// block-change pipeline, ticks into the game's one fluid queue.
class GameFluidContext final : public FluidSimContext {
 public:
  GameFluidContext(LoadedGame& game, FluidEnv env, FluidState::Fluid fluid_kind);

  FluidCell cell_at(const IVec3& position) override;
  void cells_along_x(const IVec3& start, std::size_t count, FluidCell* out) override;
  void schedule_fluid_tick(const IVec3& position, const FluidState& fluid, std::uint64_t delay) override;
  bool apply_fluid_write(const FluidWrite& write) override;
  Lcg48Random& world_random() override;

 private:
  // Whether the game's classified fluid cells are those of its installed tables.
  void check_forms();

  LoadedGame& game_;
  // What every write of the run goes through, built at its first write: many runs write nothing.
  std::optional<BlockChangeContext> writes_;
  bool forms_current_ = false;
  // A tick reads its neighbourhood many times over between two writes; a new reader after each.
  FullChunkReader reads_;
};

namespace fluid_ticks {

// One fluid tick at `relative` over the real simulation. Not done keeps the tick pending; `changed`
// asks the tick loop to reschedule the position because a write was refused.
FluidTickOutcome run_tick(LoadedGame& game, const FluidEnvironment& environment, const IVec3& relative);

// The due pairs taken out of the fluid queue for this tick, with the ordering's run order when it
// agrees; the ticks that must wait are already back in the queue or parked.
std::vector<std::pair<TickKey, FluidTickPayload>> choose_due_ticks(ScheduledTicks& scheduled, const BlockReads& reads,
                                                                   TickClock now);

// One write of the simulation run for a fluid of kind `ticked`, through `writes`; false when the
// planner refused it or a washed plant's loot could not be rolled.
bool apply_write(LoadedGame& game, BlockWrites& writes, const FluidWrite& write, FluidState::Fluid ticked,
                 const FluidEnv& env);

// Schedules a fluid tick after `delay` unless one for that fluid is pending at the position, and
// offers it to the fluid ordering.
void schedule_fluid_tick(const TickSchedule& schedule, const IVec3& relative, const FluidState& fluid,
                         std::int32_t delay);
// Fluid ticks.
// The tick's phase of due fluid ticks: at most 65,536 run, in the saved order while the fluid
// ordering agrees with the queue, else by key; ticks that cannot run yet go back under their keys.
void run_fluid_ticks(LoadedGame& game);
// The interned water or lava block whose "level" stands for `fluid`.
BlockStateId fluid_block_state(LoadedGame& game, const FluidState& fluid);
// One write of the simulation run for a fluid of kind `ticked`; false when the planner refused it
// or a washed plant's loot could not be rolled.
bool apply_fluid_write(LoadedGame& game, const FluidWrite& write, FluidState::Fluid ticked, const FluidEnv& env);

// Replaces lava touched by water (or on soul soil beside blue ice); true when it was replaced.
bool mix_lava_and_water(LoadedGame& game, const IVec3& relative);

}  // namespace fluid_ticks
// A water tick after 5 when the state is a water or lava block holding water.
void recheck_fluid_source(const BlockReads& reads, const TickSchedule& schedule, const IVec3& relative,
                          BlockStateId state);

}  // namespace loam
