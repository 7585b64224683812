/*
 * Gathers the player's scattered state into the small records the damage rules work on, and writes
 * two of them back. The armour cache and the hurt cooldown are copies, so a change a hit makes in
 * them reaches the player only through the matching store function.
 */
#include "session/entities/player_damage_records.h"

#include <utility>

namespace loam::damage {

ItemDamageRules item_damage_rules(const WorldTables& installed, const ActiveRegistries& enchantments) {
  // Holds the address of `enchantments` and of the installed registries, so the result must not
  // outlive them; a registry that is not installed becomes a null pointer.
  return ItemDamageRules{&enchantments, installed.item_registry ? &**installed.item_registry : nullptr,
                         installed.enchantments ? &**installed.enchantments : nullptr};
}

PlayerDamageContext damage_context(PlayerState& player, SurvivalState& survival, const WorldTables& installed) {
  const EnchantmentRegistry* data = installed.enchantments ? &**installed.enchantments : nullptr;
  return PlayerDamageContext{survival.fall_damage.safe_fall_distance, survival.fall_damage.fall_damage_multiplier, data,
                             player.effects};
}

ArmorCache armor_cache(const PlayerAttributes& attributes, const SurvivalState& survival,
                       const PlayerPhaseState& player_phases, Shared<ActiveRegistries> registries) {
  ArmorCache cache;
  cache.cached_revision = player_phases.armor_key;
  cache.cached_values = survival.armor_values;
  cache.registries = std::move(registries);
  cache.armor = attributes.armor;
  cache.armor_toughness = attributes.armor_toughness;
  return cache;
}

void store_armor_cache(SurvivalState& survival, PlayerPhaseState& player_phases, const ArmorCache& cache) {
  // `armor` and `armor_toughness` are not written back, so a change to them in the cache is lost.
  player_phases.armor_key = cache.cached_revision;
  survival.armor_values = cache.cached_values;
}

HurtCooldown hurt_cooldown(const PlayerState& player, const SurvivalState& survival) {
  return HurtCooldown{player.actions.hurt_cooldown, survival.hurt_last_amount};
}

void store_hurt_cooldown(PlayerState& player, SurvivalState& survival, const HurtCooldown& cooldown) {
  player.actions.hurt_cooldown = cooldown.timer;
  survival.hurt_last_amount = cooldown.last_amount;
}

}  // namespace loam::damage
