#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "gamedata/documents/attribute_modifier.h"
#include "resources/resource_id.h"
#include "session/items/active_registries.h"
#include "session/items/inventory.h"
#include "session/residency/attribute_instance.h"

// The attribute modifiers that equipment gives, and the attributes the item code evaluates from them.
namespace loam {

namespace location_enchantments {

// Inserts an equipment or persistent modifier unless its id is already taken.
Result<void> check_modifier_ids(AttributeInstance& instance, AttributeModifier modifier);
// A copy of `instance` with the active location modifiers of the attribute `path` added.
Result<AttributeInstance> insert_location_modifier(AttributeInstance instance, const LocationEffectState& state,
                                                   std::string_view path);

}  // namespace location_enchantments

namespace inventory {

// (attribute id, modifier id) of a modifier that a location-effect run added or removed.
using TouchedModifier = std::pair<ResourceId, ResourceId>;

// A copy of `instance` (its base and persistent modifiers) with the modifiers of one attribute, named
// by its path ("armor"), that the six equipment slots give.
Result<AttributeInstance> collect_attribute_modifiers(const AttributeInstance& instance,
                                                      const PlayerInventory& inventory,
                                                      const ActiveRegistries& registries, std::string_view attribute);
// The main-hand attack speed amount of a weapon or tool without listed modifiers.
std::optional<double> default_item_modifiers(std::string_view item_id);
// (armor 0..30, armor toughness 0..20).
Result<std::pair<double, double>> armor_and_toughness(const AttributeInstance& armor,
                                                      const AttributeInstance& toughness,
                                                      const PlayerInventory& inventory,
                                                      const ActiveRegistries& registries);
// mining_efficiency 0..1024, block_break_speed 0..1024, submerged_mining_speed 0..20.
Result<std::array<double, 3>> mining_attributes(const AttributeInstance& mining_efficiency,
                                                const AttributeInstance& block_break_speed,
                                                const AttributeInstance& submerged_mining_speed,
                                                const PlayerInventory& inventory, const ActiveRegistries& registries);
// Proves that no touched location modifier took the id of an equipment modifier, before or after
// the run; changes nothing.
Result<void> check_location_modifier_ids(const std::vector<TouchedModifier>& touched, const PlayerInventory& before,
                                         const PlayerInventory& after, const ActiveRegistries& registries,
                                         const AttributeInstance& movement_speed,
                                         const AttributeInstance& movement_efficiency);

}  // namespace inventory
}  // namespace loam
