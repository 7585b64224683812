#pragma once

#include <cstdint>

#include "core/position.h"
#include "session/blocks/records/world_tick_types.h"
#include "session/game/state/world_phase_state.h"

namespace loam {

// A changed block at `relative` waits for its relight.
void mark_for_relight(WorldPhaseState& phases, const IVec3& relative);
void set_relight_mark(WorldPhaseState& phases, const IVec3& relative, RelightMark mark);

}  // namespace loam
