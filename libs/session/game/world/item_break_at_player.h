#pragma once

#include "session/items/item_stack.h"

namespace loam {

struct LoadedGame;

namespace damage {

// Survival: the break sound and particles of a stack that broke in the player's hands or armour.
void item_break_effects_at_player(LoadedGame& game, const ItemStack& broken);

}  // namespace damage
}  // namespace loam
