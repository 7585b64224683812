#pragma once

#include <map>

#include "core/error.h"
#include "core/random.h"
#include "persistence/random_sequences.h"
#include "resources/resource_id.h"
#include "session/items/item_stack.h"
#include "session/items/loot_prototype.h"

namespace loam {

class ItemRegistry;

// The random sequence states one chest opening has drawn from, by sequence id: both halves of a
// double chest continue one state, and the world receives it only when the screen opens.
using StagedSequences = std::map<ResourceId, SequenceState>;

namespace chest_loot {

// The count-1 stack a loot item entry stands for, as the loot generator asks for it.
Result<ItemStack> loot_item_prototype(const LootPrototypeRequest& entry, const ItemRegistry& registry);

}  // namespace chest_loot
}  // namespace loam
