#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/position.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/player_state.h"
#include "session/game/state/player_hit_records.h"
#include "session/game/state/tick_state.h"

namespace loam {

namespace bubble_push {

// The column's force on the player's vertical speed; at the top it also sends the four surface
// records of `column` (world coordinates).
void push(const PlayerHitRecords& records, bool drag_down, bool at_top, const IVec3& column);

// Deals damage through the entity rules; a failure becomes a status line. Whether it took effect.
bool damage_player(const PlayerHitRecords& harm, float amount, std::string_view damage_type, DeathCause cause);

}  // namespace bubble_push
}  // namespace loam
