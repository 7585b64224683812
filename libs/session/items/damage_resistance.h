#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gamedata/enchantment_registry.h"
#include "persistence/nbt_tag.h"
#include "resources/item_registry.h"
#include "session/items/item_stack.h"

// Whether a stack resists a damage type, from its damage_resistant component or the item's default.
namespace loam {

inline constexpr std::uint8_t kNotResistant = 0;
inline constexpr std::uint8_t kResistant = 1;
inline constexpr std::uint8_t kResistanceUndecided = 2;

namespace items {

// kNotResistant, kResistant or kResistanceUndecided; `damage_types` is the world's damage type data.
Result<std::uint8_t> read_damage_resistant(const ItemStack& stack, const ItemRegistry& registry,
                                           const EnchantmentRegistry& damage_types, std::string_view damage_type);
// The same with the caller's default in place of the registry: class 0 undecided, 1 not resistant,
// 2 the given component value; the damage type data may be missing.
Result<std::uint8_t> resists_damage_with_default(const ItemStack& stack, std::uint8_t default_class,
                                                 const NbtTag& default_value, const EnchantmentRegistry* damage_types,
                                                 std::string_view damage_type);
// The built-in component values, built once and shared.
const NbtTag& fire_resistance_default();
const NbtTag& explosion_resistance_default();
// The entries named "damage_on_hurt", in order.
std::vector<const NbtTag*> collect_damage_on_hurt(const NbtCompound& compound);

}  // namespace items

namespace damage_types {

// Without data, only the fire tag answers, from a fixed list.
Result<bool> has_tag_or_fallback(const EnchantmentRegistry* data, std::string_view tag, std::string_view damage_type);
// Whether the id is a registered damage type.
Result<bool> lookup_or_unavailable(const EnchantmentRegistry* data, const ResourceId& damage_type);

}  // namespace damage_types
}  // namespace loam
