/*
 * Builds a count-1 stack from a loot entry by resolving it with potion_loot_prototype and passing
 * the result to ItemStack::make. A prototype without a maximum stack size, or one make refuses, is
 * an error.
 */
#include "session/blocks/chest_loot.h"

#include <utility>

#include "resources/item_registry.h"
#include "session/items/component_patch.h"

namespace loam::chest_loot {

Result<ItemStack> loot_item_prototype(const LootPrototypeRequest& entry, const ItemRegistry& registry) {
  LootItemPrototype prototype = LOAM_TRY(potion_loot_prototype(entry, registry));
  std::optional<ItemStack> stack =
      prototype.max_stack_size
          ? ItemStack::make(std::move(prototype.item_id), 1, *prototype.max_stack_size, std::move(prototype.components))
          : std::nullopt;
  if (!stack) return fail("invalid loot item prototype");
  return std::move(*stack);
}

}  // namespace loam::chest_loot
