#include "session/game/player/player_damage.h"

#include <algorithm>
#include <string>

#include "session/entities/item_break_effects.h"
#include "session/entities/player_damage_records.h"
#include "session/game/player/death.h"
#include "session/game/world/item_break_at_player.h"

namespace loam {
namespace damage {
namespace {

void push_player_sound(const PlayerHitRecords& harm, std::string_view sound) {
  const float f1 = harm.randoms.player_random.next_float();
  const float f2 = harm.randoms.player_random.next_float();
  bounded_sound_queue::push_static(harm.queues.sound_events, world_point(harm.world, harm.player.position), sound, 1.0f,
                                   (f1 - f2) * 0.2f + 1.0f);
}

}  // namespace

ArmorCache armor_cache(const PlayerState& player, const SurvivalState& survival, const PlayerPhaseState& player_phases,
                       const WorldTables& installed) {
  return armor_cache(player.attributes, survival, player_phases,
                     Shared<ActiveRegistries>::make(installed.enchantments ? *installed.enchantments
                                                                           : Shared<EnchantmentRegistry>::make()));
}

Result<HurtResult> damage_player(const PlayerHitRecords& harm, float amount, std::string_view damage_type,
                                 DeathCause cause) {
  const Shared<PlayerInventory> before = harm.inventory;
  PlayerInventory& inventory = PlayerInventory::make_mut(harm.inventory);
  ArmorCache armor = armor_cache(harm.player, harm.survival, harm.player_phases, harm.installed);
  HurtCooldown cooldown = hurt_cooldown(harm.player, harm.survival);
  const ActiveRegistries enchantments = *armor.registries;
  const ItemDamageRules rules = item_damage_rules(harm.installed, enchantments);
  const HurtResult result = LOAM_TRY(hurt(damage_context(harm.player, harm.survival, harm.installed), amount,
                                          damage_type, inventory, armor, harm.survival.health_and_food,
                                          harm.player.game_mode, cooldown, harm.survival.equipment_random, &rules));
  store_armor_cache(harm.survival, harm.player_phases, armor);
  store_hurt_cooldown(harm.player, harm.survival, cooldown);
  if (result) {
    play_armor_break_effects(harm, *before);
    react_to_player_damage(harm, damage_type, result);
    death::record_death(harm, cause);
  }
  return result;
}

void knock_back_player(PlayerState& player, const WorldTables& installed, Lcg48Random& effects_random,
                       std::vector<std::string>& status, std::string_view damage_type) {
  const EnchantmentRegistry* data = installed.enchantments ? &**installed.enchantments : nullptr;
  Result<bool> immune = damage_type_has_tag(data, "voxelmoor:no_knockback", damage_type);
  if (!immune) {
    status.push_back("player damage knockback tag: " + immune.error().to_string());
    return;
  }
  if (*immune) return;
  const std::optional<double> resistance = player.values.knockback_resistance;
  if (!resistance) {
    status.push_back("player knockback resistance is unavailable for " + std::string(damage_type));
    return;
  }
  player.motion = knockback_vector(player.motion, player.on_ground != 0, *resistance, effects_random);
}

void react_to_player_damage(const PlayerHitRecords& harm, std::string_view damage_type, const HurtResult& result) {
  if (!result) return;
  if (result->new_hit)
    knock_back_player(harm.player, harm.installed, harm.randoms.effects_random, harm.messages.status, damage_type);
  if (result->amount > 0.0f || result->new_hit) {
    Result<DamageTypeDefinition> definition =
        damage_type_lookup(damage_context(harm.player, harm.survival, harm.installed), damage_type);
    if (!definition) {
      harm.messages.status.push_back("player damage type: " + definition.error().to_string());
    } else {
      HealthAndFood& vitals = harm.survival.health_and_food;
      if (result->amount > 0.0f) vitals.exhaustion = std::min(40.0f, vitals.exhaustion + definition->exhaustion);
      if (result->new_hit) push_player_sound(harm, hurt_sound(definition->effects));
    }
  }
  if (!(harm.survival.health_and_food.health > 0.0f)) push_player_sound(harm, "entity.player.death");
}

void play_armor_break_effects(const PlayerHitRecords& harm, const PlayerInventory& before) {
  for (std::size_t slot : {3u, 2u, 1u, 0u}) {
    if (before.armor[slot] && !harm.inventory->armor[slot])
      damage::item_break_effects_at_player(harm, *before.armor[slot]);
  }
}

Result<float> damage_taken(const PlayerHitRecords& harm, float amount, std::string_view damage_type, DeathCause cause) {
  const HurtResult hit = LOAM_TRY(damage_player(harm, amount, damage_type, cause));
  return hit ? hit->amount : 0.0f;
}

}  // namespace damage

namespace fall {

Result<FallDamageResult> land(const PlayerHitRecords& harm, double fall_distance, BlockStateId landing) {
  const LoadedWorld& world = *harm.world.world;
  const LandingRule rule = landing_rule(world.state(landing), world.traits(landing));
  const Shared<PlayerInventory> before = harm.inventory;
  ArmorCache armor = damage::armor_cache(harm.player, harm.survival, harm.player_phases, harm.installed);
  HurtCooldown cooldown = damage::hurt_cooldown(harm.player, harm.survival);
  const ActiveRegistries enchantments = *armor.registries;
  const ItemDamageRules rules = damage::item_damage_rules(harm.installed, enchantments);
  const FallDamageResult result =
      LOAM_TRY(apply_fall_damage(damage::damage_context(harm.player, harm.survival, harm.installed), fall_distance,
                                 rule, harm.inventory, armor, harm.survival.health_and_food, harm.player.game_mode,
                                 harm.survival.fall_damage_rule, cooldown, harm.survival.equipment_random, &rules));
  damage::store_armor_cache(harm.survival, harm.player_phases, armor);
  damage::store_hurt_cooldown(harm.player, harm.survival, cooldown);
  if (result.hit && result.damage_type) {
    damage::play_armor_break_effects(harm, *before);
    damage::react_to_player_damage(harm, *result.damage_type, result.hit);
  }
  return result;
}

}  // namespace fall

// Survival: the break sound and particles of a stack that broke in the player's hands or armour.

}  // namespace loam
