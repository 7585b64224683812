/*
 * Looks the clock up in `game.restores` and returns its tick total by value.
 */
#include "app/shared_ops.h"

#include <optional>
#include <string>

#include "session/game/state/loaded_game.h"
#include "session/game/tick/world_clocks.h"

namespace loam::shared_ops {

SessionIdEntry lookup_session_id_entry(const LoadedGame& game, ResourceIdView clock) {
  const std::optional<ClockState> state =
      restore::world_clock_state(game.restores, ResourceId{std::string(clock.ns), std::string(clock.path)});
  // The default entry holds zero ticks, so two misses compare equal.
  if (!state) return {};
  return SessionIdEntry{true, state->total_ticks};
}

}  // namespace loam::shared_ops
