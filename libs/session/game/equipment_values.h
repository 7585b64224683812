#pragma once

namespace loam {

struct LoadedGame;

// The player values that the attribute modifiers of worn and held equipment decide, each computed
// once per inventory revision.
namespace equipment_values {

// Oxygen bonus (only while an enchantment registry is active), bounciness, jump strength, gravity,
// water movement efficiency, movement efficiency and the mining values, in that order.
void refresh_before_breathing(LoadedGame& game);
// Read by knockback; refreshed after the status effects.
void refresh_knockback_resistance(LoadedGame& game);

}  // namespace equipment_values
}  // namespace loam
