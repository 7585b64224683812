/*
 * Finds which block kind, if any, the player's main hand holds.
 */
#include "session/game/player/player_actions.h"

#include <cmath>

#include "session/entities/player_view.h"
#include "session/entities/published_view.h"
#include "session/items/inventory.h"
#include "world/block_world.h"

namespace loam::player_actions {

// A missing stack, a zero count and an id that names no block kind all give kNoHeldBlockKind, so
// callers test one value.
std::uint32_t held_block_kind(const PlayerInventory& inventory) {
  const ItemStack* stack = main_hand_stack(inventory);
  if (!stack || stack->count == 0) return kNoHeldBlockKind;
  const std::optional<BlockKind> kind = BlockKind::from_name(stack->id);
  return kind ? kind->value : kNoHeldBlockKind;
}

}  // namespace loam::player_actions
