#pragma once

#include "core/error.h"
#include "persistence/nbt_tag.h"
#include "session/items/item_stack.h"

namespace loam::item_stack_nbt {

// One saved stack ("id", "count", "components"), read strictly: nothing is repaired, and a patch the
// game does not understand leaves the stack unresolved rather than refused, so that its data survives.
// The caller adds the slot, chest or entity as context.
Result<ItemStack> read(const NbtTag& tag);

}  // namespace loam::item_stack_nbt
