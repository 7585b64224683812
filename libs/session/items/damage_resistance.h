#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "persistence/nbt_tag.h"
#include "resources/item_registry.h"
#include "session/items/item_stack.h"

// Whether a stack resists a damage type, from its damage_resistant component or the item's default.
namespace loam {

// A stack's answer: it does not resist, it resists, or the data cannot tell.
enum class Resistance : std::uint8_t { No = 0, Yes = 1, Undecided = 2 };

// What a caller without the item registry assumes of an item whose components name no resistance:
// nothing can be told, it does not resist, or it resists as the given component value says.
enum class ResistanceDefault : std::uint8_t { Undecided = 0, No = 1, GivenValue = 2 };

namespace items {

// `damage_types` is the world's damage type data.
Result<Resistance> read_damage_resistant(const ItemStack& stack, const ItemRegistry& registry,
                                         const EnchantmentRegistry& damage_types, std::string_view damage_type);
// The same with the caller's default in place of the registry; the damage type data may be missing.
Result<Resistance> resists_damage_with_default(const ItemStack& stack, ResistanceDefault default_class,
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
