#pragma once

#include "session/blocks/fluid_ticks.h"
#include "session/blocks/rule_records.h"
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
  bool forms_current_ = false;
  // A tick reads its neighbourhood many times over between two writes; a new reader after each.
  FullChunkReader reads_;
};

namespace fluid_ticks {

// One fluid tick at `relative` over the real simulation. Not done keeps the tick pending; `changed`
// asks the tick loop to reschedule the position because a write was refused.
FluidTickOutcome run_tick(LoadedGame& game, const FluidEnvironment& environment, const IVec3& relative);

}  // namespace fluid_ticks
}  // namespace loam
