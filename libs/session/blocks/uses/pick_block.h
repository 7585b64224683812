#pragma once

#include <optional>
#include <string>

#include "core/error.h"
#include "core/position.h"
#include "session/items/item_stack.h"
#include "session/residency/game_world.h"
#include "world/block_state.h"

namespace loam {

// The one-item stack that picking the block puts into the hand; none for blocks that the system
// neither places nor knows well.
std::optional<ItemStack> pick_block_stack(const BlockState& state, const BlockTraits& traits);
// The picked stack of the banner at a world position, from its chunk's block entities; none while
// the chunk is not resident.
Result<std::optional<ItemStack>> banner_pick_stack(const GameWorld& world, std::string item_id, const IVec3& position);

}  // namespace loam
