/*
 * Stores relight marks by position and keeps the waiting set in step with them: a position leaves
 * the set only when its mark has state 1 and carries the current epoch, so any other mark keeps it
 * waiting.
 */
#include "session/game/world/world_phases.h"

#include <utility>

#include "core/checked_position.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/tick_scheduling.h"
#include "session/residency/state_caches.h"

namespace loam {

void mark_for_relight(WorldPhaseState& phases, const IVec3& relative) {
  set_relight_mark(phases, relative, RelightMark{0, phases.relight_epoch});
}

void set_relight_mark(WorldPhaseState& phases, const IVec3& relative, RelightMark mark) {
  phases.relight_marks.insert_or_assign(relative, mark);
  if (mark.state == 1 && mark.epoch == phases.relight_epoch) {
    phases.relight_waiting.erase(relative);
  } else {
    phases.relight_waiting.insert(relative);
  }
}

}  // namespace loam
