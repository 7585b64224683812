#include "testing/session_fakes.h"

namespace loam::testing {

FluidTickOutcome FakeFluidRules::tick_fluid(LoadedGame& game, const FluidEnvironment& environment,
                                            const IVec3& relative) {
  ticked.emplace_back(relative, environment);
  return on_tick ? on_tick(game, relative) : FluidTickOutcome{};
}

void FakeEntityRules::select_respawn(LoadedGame& game) {
  ++selections;
  EntityRules::select_respawn(game);
}

Result<RespawnCandidate> FakeEntityRules::respawn_position(const LoadedGame& game) {
  return candidate ? *candidate : EntityRules::respawn_position(game);
}

Result<std::optional<IVec3>> FakeEntityRules::resolve_world_spawn(const LoadedGame& game) {
  return world_spawn ? *world_spawn : EntityRules::resolve_world_spawn(game);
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
