#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gamedata/documents/equipment_slot.h"
#include "gamedata/enchantments/level_value.h"
#include "resources/resource_id.h"

namespace loam {

// The slot groups that enchantment documents name in "slots".
struct EquipmentSlotGroup {
  static bool parse(std::string_view name);
  static bool matches(EquipmentSlot slot, std::string_view group);
};

// An attribute modifier granted while the enchanted item is in a matching slot.
struct AttributeEffect {
  ResourceId attribute;  // one of the supported attributes of the voxelmoor namespace
  ResourceId id;
  AttributeOperation operation = AttributeOperation::AddValue;
  LevelBasedValue amount;
};

struct EnchantmentDefinition {
  std::vector<std::string> slot_groups;  // in document order, repeats kept
  std::vector<AttributeEffect> attribute_effects;
  bool prevents_armor_change = false;
  bool prevents_equipment_drop = false;
  bool has_repair_with_xp = false;
};

// What an item tooltip knows of one enchantment: unlike the definition, it keeps attributes of every id.
struct TooltipAttributes {
  std::vector<std::string> slot_groups;  // in document order
  std::vector<AttributeEffect> attributes;
};

namespace enchantment_json {

Result<EnchantmentDefinition> parse_definition(const nlohmann::json& document);
Result<TooltipAttributes> parse_attributes(const nlohmann::json& document);

// The member of "effects" spelt "voxelmoor:{path}", "{path}" or ":{path}"; null when the document has
// no such member, `duplicate` when it has two spellings or more.
Result<const nlohmann::json*> find_component(const nlohmann::json& document, std::string_view path,
                                             std::string_view duplicate);

}  // namespace enchantment_json
}  // namespace loam
