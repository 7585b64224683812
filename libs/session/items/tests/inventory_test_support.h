#pragma once

#include <string>

#include "session/items/inventory.h"
#include "session/items/tests/item_test_support.h"

// Stacks and rules shared by the inventory tests.
namespace loam::testing {

// A stack of `count` with an empty patch, checked by `ComponentPatch::validate`.
inline ItemStack plain(std::string id, std::int32_t count) { return checked_stack(id, NbtCompound{}, count); }

// Stands in for the enchantment registry's effect lookup: `prevents` names the enchantments that keep
// armour in place, `unknown` the ones the registry cannot answer for.
inline ArmorChangeRule fake_armor_rule(std::string prevents = "voxelmoor:binding_curse",
                                       std::string unknown = "voxelmoor:unknown") {
  return [prevents, unknown](const EnchantmentRegistry&, const ResourceId& id) -> Result<bool> {
    if (id.to_string() == unknown) return std::unexpected(Error::msg("enchantment is absent from the active registry"));
    return id.to_string() == prevents;
  };
}

}  // namespace loam::testing
