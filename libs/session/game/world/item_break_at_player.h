#pragma once

#include "session/game/state/player_hit_records.h"
#include "session/items/item_stack.h"

namespace loam {

namespace damage {

// Survival: the break sound and particles of a stack that broke in the player's hands or armour.
void item_break_effects_at_player(const PlayerHitRecords& harm, const ItemStack& broken);

}  // namespace damage
}  // namespace loam
