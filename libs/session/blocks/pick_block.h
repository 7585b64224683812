#pragma once

#include <optional>

#include "session/items/item_stack.h"
#include "world/block_state.h"

namespace loam {

// The one-item stack that picking the block puts into the hand; none for blocks that the system
// neither places nor knows well.
std::optional<ItemStack> pick_block_stack(const BlockState& state);
// The same for a caller that holds the state's traits (read by state id).
std::optional<ItemStack> pick_block_stack(const BlockState& state, const BlockTraits& traits);

}  // namespace loam
