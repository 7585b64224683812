#pragma once

#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/error.h"
#include "gamedata/damage_types.h"
#include "gamedata/enchantment_json.h"
#include "gamedata/enchantment_location.h"
#include "gamedata/enchantment_tick.h"
#include "gamedata/enchantment_value.h"
#include "gamedata/tags.h"
#include "resources/game_resources.h"
#include "resources/resource_id.h"

namespace loam {

template <typename T>
using PerEnchantment = std::map<ResourceId, StoredComponent<T>>;

// The enchantments of one world, built while it is opened and then shared read-only
// (`Shared<EnchantmentRegistry>`) between the game state and the client.
struct EnchantmentRegistry {
  PerEnchantment<EnchantmentDefinition> definitions;
  PerEnchantment<LocationEffects> location_effects;
  PerEnchantment<TickEffects> tick_effects;
  PerEnchantment<std::vector<DamageProtectionEffect>> damage_protection;
  PerEnchantment<std::vector<DamageImmunityEffect>> damage_immunity;
  // None when the enchantment has no repair_with_xp component, which differs from an empty one.
  PerEnchantment<std::optional<std::vector<ValueEffect>>> repair_with_xp;
  PerEnchantment<std::vector<ItemDamageEffect>> item_damage;
  PerEnchantment<std::vector<ItemDamageEffect>> block_experience;
  // Every item tag that item-damage and block-experience requirements name, with its items.
  StoredTagSets item_tags;
  std::set<ResourceId> damage_type_ids;
  std::map<ResourceId, StoredComponent<DamageTypeDefinition>> damage_types;
  // The damage type tags that damage predicates test, with their damage type id texts.
  StoredTagSets damage_type_tags;
  // The entity types of "voxelmoor:fall_damage_immune".
  StoredComponent<IdTextSet> fall_damage_immune;

  // Whether the id text names an enchantment of this world; a text that is no id is an error.
  Result<bool> find(std::string_view enchantment) const {
    return definitions.contains(LOAM_TRY(ResourceId::parse(enchantment)));
  }
};

namespace enchantment_json {

// Reads every enchantment, damage type and damage type tag of the world's data. Only the folder
// listings and the reads of enchantment documents fail the load; every other problem is kept, as
// text, in the component it concerns.
Result<EnchantmentRegistry> load_all(const GameResources& resources);

}  // namespace enchantment_json
}  // namespace loam
