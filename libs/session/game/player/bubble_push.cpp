/*
 * Changes the player's vertical speed for a bubble column and passes damage on to the entity
 * damage rules. Both work through the hit records, so the caller's player and world state change
 * in place.
 */
#include "session/game/player/bubble_push.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "session/blocks/growth/entity_rain.h"
#include "session/entities/damage.h"
#include "session/game/player/player_damage.h"

namespace loam::bubble_push {

void push(const PlayerHitRecords& records, bool drag_down, bool at_top, const IVec3& column) {
  double& vy = records.player.motion[1];
  if (drag_down) {
    vy -= 0.03;
    // The limit applies to the whole speed, not just to the pull: a player falling at -2 inside
    // the column is slowed to -0.3 at once.
    vy = std::max(vy, at_top ? -0.9 : -0.3);
  } else {
    vy = at_top ? std::min(vy + 0.1, 1.8) : std::min(vy + 0.06, 0.7);
  }
  if (!at_top) {
    records.player.fall_distance = 0.0;
    return;
  }
  bubble_column_surface_effects(records.queues.bubble_surfaces, records.randoms.world_random,
                                records.driver.ticks_completed, column);
}

}  // namespace loam::bubble_push

namespace loam {

bool bubble_push::damage_player(const PlayerHitRecords& harm, float amount, std::string_view damage_type,
                                DeathCause cause) {
  Result<float> taken = damage::damage_taken(harm, amount, damage_type, cause);
  // A failed calculation counts as no damage taken, but it leaves a status line and marks the tick
  // as inexact.
  if (!taken) {
    harm.messages.status.push_back(damage::damage_failure_message(damage_type, taken.error()));
    harm.ticks.damage_inexact = 1;
    return false;
  }
  return *taken > 0.0f;
}

}  // namespace loam
