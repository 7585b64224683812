/*
 * Builds an active mining state directly, so a test can start partway through breaking a block.
 */
#include "testing/breaking_state.h"

namespace loam::testing {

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
