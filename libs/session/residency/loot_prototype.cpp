/*
 * Picks a loot item's damage profile by precedence: its own component patch, then default
 * durability, then default stack size.
 */
#include "session/residency/loot_prototype.h"

#include "session/items/item_defaults.h"

namespace loam::loot_prototype {

Result<DamageProfile> max_damage_of(std::string_view id, const NbtTag& components, bool resolved, std::int32_t count) {
  if (!resolved) return fail("unresolved loot item prototype");
  for (const std::string_view key :
       {"voxelmoor:max_damage", "!voxelmoor:max_damage", "voxelmoor:unbreakable", "voxelmoor:damage"}) {
    // Any of these keys, the removal marker included, settles the matter, even for an item with a
    // default durability.
    if (components.compound_get(key)) return DamageProfile{0, 0, count};
  }
  const auto equippable = item_defaults::special_equippable(id);
  auto durability = item_defaults::default_max_damage(id);
  // The equippable's durability is used only when the item has no default of its own.
  if (!durability && equippable) durability = equippable->max_damage;
  if (durability) return DamageProfile{2, *durability, count};
  if (const auto stack = item_defaults::default_max_stack_size(id)) return DamageProfile{1, *stack, count};
  if (equippable) return DamageProfile{1, 0, count};
  return DamageProfile{0, 0, count};
}

}  // namespace loam::loot_prototype
