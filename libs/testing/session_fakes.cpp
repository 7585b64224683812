/*
 * Records fluid ticks for tests to inspect, answering them through an optional callback, and
 * builds a mining state that is already under way.
 */
#include "testing/session_fakes.h"

namespace loam::testing {

FluidTickOutcome FakeFluidRules::tick_fluid(LoadedGame& game, const FluidEnvironment& environment,
                                            const IVec3& relative) {
  // Recorded first, so on_tick already finds its own call in ticked.
  ticked.emplace_back(relative, environment);
  return on_tick ? on_tick(game, relative) : FluidTickOutcome{};
}

MiningState breaking_at(const IVec3& position, float progress) {
  MiningState state;
  state.held = HeldAtStart{};
  BreakTarget target;
  target.position = position;
  state.target = target;
  state.progress = progress;
  state.active = true;
  return state;
}

}  // namespace loam::testing
