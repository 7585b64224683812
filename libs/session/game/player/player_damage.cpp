#include "session/game/player/player_damage.h"

#include <algorithm>
#include <string>

#include "session/entities/item_break_effects.h"
#include "session/entities/player_damage_records.h"
#include "session/game/player/death.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/item_break_at_player.h"

namespace loam {
namespace damage {
namespace {

void push_player_sound(LoadedGame& game, std::string_view sound) {
  const float f1 = game.randoms.player_random.next_float();
  const float f2 = game.randoms.player_random.next_float();
  bounded_sound_queue::push_static(game.queues.sound_events, world_point(game.world, game.player.position), sound, 1.0f,
                                   (f1 - f2) * 0.2f + 1.0f);
}

}  // namespace

ArmorCache armor_cache(const PlayerState& player, const SurvivalState& survival, const PlayerPhaseState& player_phases,
                       const WorldTables& installed) {
  ArmorCache cache;
  cache.cached_revision = player_phases.armor_key;
  cache.cached_values = survival.armor_values;
  cache.registries = Shared<ActiveRegistries>::make(installed.enchantments ? *installed.enchantments
                                                                           : Shared<EnchantmentRegistry>::make());
  cache.armor = player.attributes.armor;
  cache.armor_toughness = player.attributes.armor_toughness;
  return cache;
}

Result<HurtResult> damage_player(LoadedGame& game, float amount, std::string_view damage_type, DeathCause cause) {
  const Shared<PlayerInventory> before = game.inventory;
  PlayerInventory& inventory = PlayerInventory::make_mut(game.inventory);
  ArmorCache armor = armor_cache(game.player, game.survival, game.player_phases, game.installed);
  HurtCooldown cooldown = hurt_cooldown(game.player, game.survival);
  const ActiveRegistries enchantments = *armor.registries;
  const ItemDamageRules rules = item_damage_rules(game.installed, enchantments);
  const HurtResult result = LOAM_TRY(hurt(damage_context(game.player, game.survival, game.installed), amount,
                                          damage_type, inventory, armor, game.survival.health_and_food,
                                          game.player.game_mode, cooldown, game.survival.equipment_random, &rules));
  store_armor_cache(game.survival, game.player_phases, armor);
  store_hurt_cooldown(game.player, game.survival, cooldown);
  if (result) {
    play_armor_break_effects(game, *before);
    react_to_player_damage(game, damage_type, result);
    death::record_death(game, cause);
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

void react_to_player_damage(LoadedGame& game, std::string_view damage_type, const HurtResult& result) {
  if (!result) return;
  if (result->new_hit)
    knock_back_player(game.player, game.installed, game.randoms.effects_random, game.messages.status, damage_type);
  if (result->amount > 0.0f || result->new_hit) {
    Result<DamageTypeDefinition> definition =
        damage_type_lookup(damage_context(game.player, game.survival, game.installed), damage_type);
    if (!definition) {
      game.messages.status.push_back("player damage type: " + definition.error().to_string());
    } else {
      HealthAndFood& vitals = game.survival.health_and_food;
      if (result->amount > 0.0f) vitals.exhaustion = std::min(40.0f, vitals.exhaustion + definition->exhaustion);
      if (result->new_hit) push_player_sound(game, hurt_sound(definition->effects));
    }
  }
  if (!(game.survival.health_and_food.health > 0.0f)) push_player_sound(game, "entity.player.death");
}

void play_armor_break_effects(LoadedGame& game, const PlayerInventory& before) {
  for (std::size_t slot : {3u, 2u, 1u, 0u}) {
    if (before.armor[slot] && !game.inventory->armor[slot])
      damage::item_break_effects_at_player(game, *before.armor[slot]);
  }
}

Result<float> damage_taken(LoadedGame& game, float amount, std::string_view damage_type, DeathCause cause) {
  const HurtResult hit = LOAM_TRY(damage_player(game, amount, damage_type, cause));
  return hit ? hit->amount : 0.0f;
}

}  // namespace damage

namespace fall {

Result<FallDamageResult> land(LoadedGame& game, double fall_distance, BlockStateId landing) {
  const LoadedWorld& world = *game.world.world;
  const LandingRule rule = landing_rule(world.state(landing), world.traits(landing));
  const Shared<PlayerInventory> before = game.inventory;
  ArmorCache armor = damage::armor_cache(game.player, game.survival, game.player_phases, game.installed);
  HurtCooldown cooldown = damage::hurt_cooldown(game.player, game.survival);
  const ActiveRegistries enchantments = *armor.registries;
  const ItemDamageRules rules = damage::item_damage_rules(game.installed, enchantments);
  const FallDamageResult result =
      LOAM_TRY(apply_fall_damage(damage::damage_context(game.player, game.survival, game.installed), fall_distance,
                                 rule, game.inventory, armor, game.survival.health_and_food, game.player.game_mode,
                                 game.survival.fall_damage_rule, cooldown, game.survival.equipment_random, &rules));
  damage::store_armor_cache(game.survival, game.player_phases, armor);
  damage::store_hurt_cooldown(game.player, game.survival, cooldown);
  if (result.hit && result.damage_type) {
    damage::play_armor_break_effects(game, *before);
    damage::react_to_player_damage(game, *result.damage_type, result.hit);
  }
  return result;
}

}  // namespace fall

// Survival: the break sound and particles of a stack that broke in the player's hands or armour.

}  // namespace loam
