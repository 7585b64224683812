#pragma once

#include <optional>

#include "session/items/item_stack.h"
#include "world/block_state.h"

namespace loam {

// The one-item stack that picking the block puts into the hand; none for blocks that the system
// neither places nor knows well.
std::optional<ItemStack> pick_block_stack(const BlockState& state);

}  // namespace loam
