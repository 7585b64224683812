#pragma once

// What the player's damage and effect rules ask of the inventory and items subsystem: the worn
// equipment's armour, wear and attribute modifiers, and how a new effect merges into an occupied slot.

#include <string_view>
#include <utility>

#include "core/error.h"
#include "core/random.h"
#include "session/items/active_registries.h"
#include "session/items/effects.h"
#include "session/items/inventory.h"
#include "session/residency/attribute_instance.h"

namespace loam {

struct ItemDamageRules;

class EquipmentRules {
 public:
  virtual ~EquipmentRules() = default;

  // (armor 0..30, armor toughness 0..20) of the attributes with the worn items' modifiers.
  virtual Result<std::pair<double, double>> armor_and_toughness(const AttributeInstance& armor,
                                                                const AttributeInstance& toughness,
                                                                const PlayerInventory& inventory,
                                                                const ActiveRegistries& registries) = 0;
  // Recomputes the cached armour values when the inventory's revision is not the cached one.
  virtual Result<void> refresh_armor_cache(ArmorCache& cache, const PlayerInventory& inventory) = 0;
  // Wears the worn pieces that take damage when their wearer is hurt; on error nothing changes.
  virtual Result<void> damage_equipment_on_hurt(PlayerInventory& inventory, float amount, std::string_view damage_type,
                                                Lcg48Random& random, const ItemDamageRules& rules) = 0;
  // A copy of `base` with the worn items' modifiers of one attribute, named by its path.
  virtual Result<AttributeInstance> collect_attribute_modifiers(const AttributeInstance& base,
                                                                const PlayerInventory& inventory,
                                                                const ActiveRegistries& registries,
                                                                std::string_view attribute) = 0;
  // Merges a new effect into an occupied slot's effect; whether it changed.
  virtual bool apply_effect(StatusEffect& current, const StatusEffect& incoming) = 0;
};

}  // namespace loam
