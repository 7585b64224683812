#pragma once

#include "session/blocks/records/pose.h"

namespace loam {

struct Session;

// The phases of one demo tick, in the order and under the names of the saved world's tick, where the
// two games do the same thing. The demo's world has none of what the saved world's other phases run
// on: no game time, weather or residency to open the tick with, no sky or block light, no fluids, no
// random or scheduled block ticks beyond its own one-tick checks, no falling blocks, lodestones,
// slippery blocks or block contacts; its breathing is only the air refill of its movement preparation.
// The movement, travel and landing are written beside the demo's room and fall rules (demo_movement),
// the status effects and the death's drops beside its hurt (demo_survival).
namespace demo_tick {

// What the view's step reads from before the tick: the pose, and the walking speed and the speed the
// player moved at (sprinting or not) as the tick started.
struct TickStart {
  Pose pose = Pose::Standing;
  float walk_speed = 0.0f;
  float speed = 0.0f;
};

// The pose and speeds the tick starts with; the speeds are refreshed on the player's record first.
TickStart opening(Session& session);
// The checks a block landing on a dirt path or farmland scheduled for this tick.
void scheduled_block_ticks(Session& session);

// The dead path. The drops of a death the living tick did not drop yet come first; then whether the
// respawn runs this tick (a respawn request among the inputs, the drops done), and the respawn or the
// reduced tick. The demo respawns at once where the saved world only requests it: its spawn is always
// known. It ticks no dropped items in the tick it respawns.
bool respawn_triggered(Session& session);
void respawn_step(Session& session);
void dead_player_tick(Session& session, const TickStart& start);

void inputs(Session& session);
// Armour and toughness once per inventory revision; the demo's equipment has no enchantment effects.
void armour_and_enchantment_effects(Session& session);
// The item in use checked against the hands, and what it finished; the demo's speeds take no
// equipment's modifiers, so nothing of the equipment is refreshed here.
void item_use_and_equipment(Session& session);
// The status effects; the demo has no location effects.
void location_and_status_effects(Session& session);
void movement_preparation(Session& session);
void travel(Session& session);
// `drop` is the feet's vertical change over the movement.
void fall_and_landing(Session& session, double drop);
void player_values_and_entities(Session& session, const TickStart& start);
void death_drops(Session& session);
void end(Session& session);

}  // namespace demo_tick
}  // namespace loam
