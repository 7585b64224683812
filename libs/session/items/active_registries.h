#pragma once

#include <functional>

#include "core/error.h"
#include "core/shared.h"
#include "resources/resource_id.h"

namespace loam {

struct WorldTables;

struct EnchantmentRegistry;

// The game's active registries; the enchantment table is the only one the inventory reads. The
// registry is reached through this record so that item code need not see the enchantment document
// types (their equipment-slot enumeration shares a name with the item defaults').
struct ActiveRegistries {
  ActiveRegistries();
  explicit ActiveRegistries(Shared<EnchantmentRegistry> enchantments);
  ActiveRegistries(const ActiveRegistries&);
  ActiveRegistries& operator=(const ActiveRegistries&);
  ~ActiveRegistries();

  const EnchantmentRegistry& enchantments() const;

 private:
  Shared<EnchantmentRegistry> enchantments_;
};

// Whether the enchantment named keeps armour in its slot, or an error when the registry lacks it or
// cannot read its effects. Tests pass scripted rules; the game passes `enchantment_armor_change_rule`.
using ArmorChangeRule = std::function<Result<bool>(const EnchantmentRegistry&, const ResourceId&)>;

// `enchantment_effects::prevents_armor_change`, wrapped here so that item code need not include the
// enchantment effect headers.
ArmorChangeRule enchantment_armor_change_rule();

namespace equipment_values {

// The enchantments the equipment reads, or an empty registry while none is installed.
ActiveRegistries active_registries(const WorldTables& installed);

}  // namespace equipment_values
}  // namespace loam
