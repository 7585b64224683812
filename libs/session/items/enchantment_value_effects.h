#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/random.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "resources/resource_id.h"

namespace loam {

struct ValueEffectOutcome {
  float value = 0.0f;
  // The enchantment has at least one entry in the table, matched or not.
  bool has_effects = false;

  friend bool operator==(const ValueEffectOutcome&, const ValueEffectOutcome&) = default;
};

using ValueEffectTable = PerEnchantment<std::vector<ItemDamageEffect>>;

// Applies one enchantment's entries of an item-damage or block-experience table to `value` for one
// item. `table` null means the table is missing. The random source keeps the draws made before an
// error.
Result<ValueEffectOutcome> apply_enchantment_value_effect(const StoredTagSets& item_tags, const ValueEffectTable* table,
                                                          const ResourceId& enchantment, std::uint32_t level,
                                                          std::string_view item_id, float value, Lcg48Random& random);

// The same over the registry's own tables.
Result<ValueEffectOutcome> apply_item_damage_effect(const EnchantmentRegistry& registry, const ResourceId& enchantment,
                                                    std::uint32_t level, std::string_view item_id, float value,
                                                    Lcg48Random& random);
Result<ValueEffectOutcome> apply_block_experience_effect(const EnchantmentRegistry& registry,
                                                         const ResourceId& enchantment, std::uint32_t level,
                                                         std::string_view item_id, float value, Lcg48Random& random);

}  // namespace loam
