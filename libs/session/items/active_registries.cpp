/*
 * Wraps the enchantment registry for item code. The constructors, copies and destructor are
 * defined here because the header only forward-declares the registry, whose full type is included
 * in this place.
 */
#include "session/items/active_registries.h"

#include "gamedata/enchantments/enchantment_effects.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "session/residency/world_tables.h"

namespace loam {

ActiveRegistries::ActiveRegistries() : enchantments_(Shared<EnchantmentRegistry>::make()) {}
ActiveRegistries::ActiveRegistries(Shared<EnchantmentRegistry> enchantments) : enchantments_(std::move(enchantments)) {}
ActiveRegistries::ActiveRegistries(const ActiveRegistries&) = default;
ActiveRegistries& ActiveRegistries::operator=(const ActiveRegistries&) = default;
ActiveRegistries::~ActiveRegistries() = default;

const EnchantmentRegistry& ActiveRegistries::enchantments() const { return *enchantments_; }

ArmorChangeRule enchantment_armor_change_rule() { return &enchantment_effects::prevents_armor_change; }

namespace equipment_values {

ActiveRegistries active_registries(const WorldTables& installed) {
  // Without an installed table the record gets a new empty registry, so `enchantments()` has
  // something to dereference in both cases.
  return ActiveRegistries(installed.enchantments ? *installed.enchantments : Shared<EnchantmentRegistry>::make());
}

}  // namespace equipment_values
}  // namespace loam
