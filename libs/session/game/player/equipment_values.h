#pragma once

#include "session/entities/player_state.h"
#include "session/residency/world_tables.h"

namespace loam {

struct ActiveRegistries;
struct LoadedGame;

// The player values that the attribute modifiers of worn and held equipment decide, each computed
// once per inventory revision.
namespace equipment_values {

// Oxygen bonus (only while an enchantment registry is active), bounciness, jump strength, gravity,
// water movement efficiency, movement efficiency and the mining values, in that order.
void refresh_before_breathing(LoadedGame& game);
// The walking and sprinting speeds of travel, recomputed when the inventory revision or the speed
// and slowness effects change.
void refresh_movement_speed(LoadedGame& game);
// Puts the speed and slowness modifiers of the active effects on the movement speed attribute, for
// each effect whose changed flag is set.
void movement_effects(PlayerState& player, bool speed_changed, bool slowness_changed);
// Read by knockback; refreshed after the status effects.
void refresh_knockback_resistance(LoadedGame& game);
// location
// The movement efficiency with the equipment's and the location enchantments' modifiers, computed
// once per inventory revision; the location effects drop its key when their modifiers change.
void refresh_movement_efficiency(LoadedGame& game);
// The armour and toughness the inventory gives now, after a change no tick phase sees (a death's
// drain, a respawn); a failure leaves none and is reported on the status line.
void refresh_armor(LoadedGame& game);

}  // namespace equipment_values
}  // namespace loam
