#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gamedata/documents/attribute_modifier.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "resources/resource_id.h"

namespace loam {

// One modifier an item tooltip lists for a slot group.
struct EnchantmentTooltipModifier {
  ResourceId attribute;
  ResourceId id;  // the effect's id with "/" and the group name appended to its path
  double amount = 0;
  AttributeOperation operation = AttributeOperation::AddValue;

  friend bool operator==(const EnchantmentTooltipModifier&, const EnchantmentTooltipModifier&) = default;
};

// What one enchantment at one level does; callers walk the enchantments of each item and thread
// running values through these queries.
namespace enchantment_effects {

inline constexpr std::uint32_t kMaxLevel = 255;

Result<const TickEffects*> tick_effect(const EnchantmentRegistry& registry, const ResourceId& enchantment);
Result<const LocationEffects*> location_effect(const EnchantmentRegistry& registry, const ResourceId& enchantment);
Result<std::vector<AttributeModifier>> attribute_modifiers(const EnchantmentRegistry& registry,
                                                           const ResourceId& enchantment, std::uint32_t level,
                                                           EquipmentSlot slot, std::string_view attribute);
// `total` is the running protection of the enchantments asked before.
Result<float> protection(const EnchantmentRegistry& registry, const ResourceId& enchantment, std::uint32_t level,
                         EquipmentSlot slot, std::string_view damage_type, float total);
Result<bool> immunity(const EnchantmentRegistry& registry, const ResourceId& enchantment, std::uint32_t level,
                      EquipmentSlot slot, std::string_view damage_type);
// None when the enchantment repairs nothing.
Result<std::optional<float>> repair_value(const EnchantmentRegistry& registry, const ResourceId& enchantment,
                                          std::uint32_t level, float input);
Result<bool> repairs_with_xp_in_slot(const EnchantmentRegistry& registry, const ResourceId& enchantment,
                                     EquipmentSlot slot);
Result<bool> prevents_armor_change(const EnchantmentRegistry& registry, const ResourceId& enchantment);
Result<bool> prevents_equipment_drop(const EnchantmentRegistry& registry, const ResourceId& enchantment);

// Empty unless `group` is one of the enchantment's slot texts as written: the tooltip lists a group's
// modifiers only under the group the document names.
Result<std::vector<EnchantmentTooltipModifier>> tooltip_modifiers(const TooltipAttributes& attributes,
                                                                  std::string_view group, std::uint32_t level);

}  // namespace enchantment_effects
}  // namespace loam
