#pragma once

// The player's damage model: every source of player damage ends in `hurt`, which decides whether the
// hit counts, applies the hurt cooldown, wears the armour, runs the reductions in a fixed order and
// takes the result from absorption and health; around it sit the damage-type tags and definitions
// (with built-in tables for worlds without damage data) and the knockback a hit gives.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/error.h"
#include "core/random.h"
#include "gamedata/enchantments/damage_types.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "session/items/effects.h"
#include "session/items/inventory.h"
#include "session/residency/attribute_instance.h"
#include "session/residency/game_mode.h"
#include "session/residency/player_data.h"

namespace loam {

class ItemRegistry;

// The player's health and food record.
using PlayerVitals = HealthAndFood;

// The tick lowers `timer` by one each player step while it is 1 or more; a respawn zeroes both.
struct HurtCooldown {
  std::int32_t timer = 0;
  float last_amount = 0.0f;  // the last accepted hit, before any reduction
  friend bool operator==(const HurtCooldown&, const HurtCooldown&) = default;
};

// What hurt and the fall damage read of the player; the game's own records, not copies, so that the
// jump-boost refresh writes the real safe fall distance.
struct PlayerDamageContext {
  AttributeInstance& safe_fall_distance;
  AttributeInstance& fall_damage_multiplier;
  // The world's damage types, damage-type tags, enchantments and entity-type tags; null when the game
  // has none loaded, and then the built-in tables answer.
  const EnchantmentRegistry* world_damage_data = nullptr;
  ActiveEffects& effects;
};

// A hit that counted: what health lost after every reduction and absorption, and whether it started
// a new cooldown.
struct HurtHit {
  float amount = 0.0f;
  bool new_hit = false;
  friend bool operator==(const HurtHit&, const HurtHit&) = default;
};
using HurtResult = std::optional<HurtHit>;

// What wears the armour on a hit; each part is absent when the game has not installed it.
struct ItemDamageRules {
  const ActiveRegistries* enchantments = nullptr;
  const ItemRegistry* items = nullptr;
  const EnchantmentRegistry* damage_types = nullptr;
};

// Armour values as the cache holds them: none when they could not be computed.
using ArmorValues = std::optional<std::pair<double, double>>;

namespace damage {

// With world data the world's tags; without, the built-in table (any other tag or type is untagged).
Result<bool> damage_type_has_tag(const EnchantmentRegistry* world_damage_data, std::string_view tag,
                                 std::string_view damage_type);
// With world data the world's definition; without, the built-in table, which fails with "damage type
// definition is unavailable" for a type it does not list.
Result<DamageTypeDefinition> damage_type_lookup(const PlayerDamageContext& context, std::string_view damage_type);
std::string_view hurt_sound(DamageEffects effects);

// The running protection of every worn and held enchantment against the type; 0 without world data.
Result<float> enchantment_protection_total(const EnchantmentRegistry* world_damage_data,
                                           const PlayerInventory& inventory, std::string_view damage_type);

// Armour, resistance and protection on `damage` (the amount after the cooldown), then absorption and
// health; `vitals` is written.
Result<HurtResult> apply_damage_reductions(const PlayerDamageContext& context, float damage,
                                           std::string_view damage_type, const PlayerInventory& inventory,
                                           const ArmorValues& armor, PlayerVitals& vitals, bool new_hit);

// The whole hit. Nothing is written unless it succeeds; none (the hit did not count) changes nothing.
// `rules` is null where the game has no item damage rules.
Result<HurtResult> hurt(const PlayerDamageContext& context, float amount, std::string_view damage_type,
                        PlayerInventory& inventory, ArmorCache& armor, PlayerVitals& vitals, GameMode game_mode,
                        HurtCooldown& cooldown, Lcg48Random& equipment_random, const ItemDamageRules* rules);

// The velocity after a knockback in a random horizontal direction drawn from `effect_random`.
std::array<double, 3> knockback_vector(const std::array<double, 3>& velocity, bool on_ground,
                                       double knockback_resistance, Lcg48Random& effect_random);

// The problem message of a failed hit: "player lava damage: …".
std::string damage_failure_message(std::string_view damage_type, const Error& error);

}  // namespace damage
}  // namespace loam
