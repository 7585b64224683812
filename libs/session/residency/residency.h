#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "session/residency/residency_state.h"
#include "session/residency/scheduled_ticks.h"
#include "session/residency/tick_ordering.h"

namespace loam {

// The range of chunk coordinates whose block origin (times 16) fits a signed 32-bit value.
inline constexpr std::int32_t kMinOriginChunk = -134'217'728;
inline constexpr std::int32_t kMaxOriginChunk = 134'217'727;

// The two flags one residency update carries through its steps.
struct ResidencyFlags {
  bool changed = false;
  bool resident_changed = false;
};

// A problem met while a delivery is handled, written out once the world handle's lock is released.
struct IntakeProblem {
  std::string_view label;  // "chunk", "entity chunk", "heightmap chunk", "POI chunk"
  ChunkPos chunk;
  Error error;
};

namespace residency {

// Takes the pending respawn window in; a change raises `flags.changed`.
void apply_respawn_window(ResidencyState& state, ResidencyFlags& flags);
// Moves the ordering's containers of the chunks leaving the resident set aside and brings back those of
// the indexed chunks returning; an ordering that cannot follow is dropped.
void park_ordering(std::optional<TickOrdering>& ordering, const std::vector<ChunkPos>& to_park,
                   const std::vector<ChunkPos>& to_unpark, const std::set<ChunkPos>& indexed);
// Brings back the containers of an indexed chunk that returns from the park into both orderings; an
// ordering that cannot follow is dropped.
void unpark_orderings(ScheduledTicks& scheduled, ChunkPos chunk);

}  // namespace residency
}  // namespace loam
