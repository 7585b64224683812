/*
 * Runs the hits and falls of the saved player over the game's own records. `SavedHurtWorld` adapts
 * those records to the world type that the `player_hurt` templates ask for, so the rules never
 * name the saved game's tables, randoms or queues. Both `damage_player` and `land` work on local
 * caches, store them once the rule has succeeded, and only then play break effects and react. An
 * error returns before the store, so the cache values of a failed hit are dropped.
 */
#include "session/game/player/player_damage.h"

#include <algorithm>
#include <string>

#include "session/entities/item_break_effects.h"
#include "session/entities/player_damage_records.h"
#include "session/game/player/death.h"
#include "session/game/player/player_hurt.h"
#include "session/game/world/item_break_at_player.h"

namespace loam {
namespace damage {
namespace {

// The saved game as a hurt reaches it: its tables, its randoms, sounds at the world's origin and
// failed rules as status lines.
struct SavedHurtWorld {
  const PlayerHitRecords& harm;

  PlayerDamageContext damage_context() { return damage::damage_context(harm.player, harm.survival, harm.installed); }
  ArmorCache armor_cache() {
    return damage::armor_cache(harm.player, harm.survival, harm.player_phases, harm.installed);
  }
  ItemDamageRules item_damage_rules(const ActiveRegistries& registries) {
    return damage::item_damage_rules(harm.installed, registries);
  }
  // Three separate streams: armour wear, knockback and sound pitch each draw from their own.
  // Pointing two at one stream would shift the later rolls of whatever else draws from it; `land`
  // hands this same equipment random to the fall rule.
  Lcg48Random& hurt_random() { return harm.survival.equipment_random; }
  Lcg48Random& knockback_random() { return harm.randoms.effects_random; }
  Lcg48Random& sound_random() { return harm.randoms.player_random; }
  // Borrowed from the installed tables, which keep ownership; null when no registry is installed.
  const EnchantmentRegistry* damage_types() {
    return harm.installed.enchantments ? &**harm.installed.enchantments : nullptr;
  }
  std::optional<double> knockback_resistance(std::string_view damage_type) {
    const std::optional<double> resistance = harm.player.values.knockback_resistance;
    if (!resistance) {
      harm.messages.status.push_back("player knockback resistance is unavailable for " + std::string(damage_type));
    }
    return resistance;
  }
  void play_break_effects(const ItemStack& stack) { damage::item_break_effects_at_player(harm, stack); }
  void play_player_sound(std::string_view sound, float pitch) {
    bounded_sound_queue::push_static(harm.queues.sound_events, world_point(harm.world, harm.player.position), sound,
                                     1.0f, pitch);
  }
  void report(std::string_view prefix, const Error& error) {
    harm.messages.status.push_back(std::string(prefix) + error.to_string());
  }
};

}  // namespace

// Without an installed registry a default-made one stands in, so the cache still has registries
// for callers to dereference. Passing `player.attributes` selects a different overload, so this
// does not call itself.
ArmorCache armor_cache(const PlayerState& player, const SurvivalState& survival, const PlayerPhaseState& player_phases,
                       const WorldTables& installed) {
  return armor_cache(player.attributes, survival, player_phases,
                     Shared<ActiveRegistries>::make(installed.enchantments ? *installed.enchantments
                                                                           : Shared<EnchantmentRegistry>::make()));
}

// A refused hit is a success with an empty result: no reaction, no death record. For a hit that
// landed, `record_death` runs whatever health is left, after the reaction has queued its sounds.
Result<HurtResult> damage_player(const PlayerHitRecords& harm, float amount, std::string_view damage_type,
                                 DeathCause cause) {
  SavedHurtWorld world{harm};
  const HurtResult result = LOAM_TRY(
      player_hurt::hurt(player_hurt::HurtRecords{harm.player, harm.survival, harm.player_phases, harm.inventory}, world,
                        amount, damage_type));
  if (result) {
    player_hurt::react(harm.player, harm.survival, world, damage_type, result);
    death::record_death(harm, cause);
  }
  return result;
}

void react_to_player_damage(const PlayerHitRecords& harm, std::string_view damage_type, const HurtResult& result) {
  SavedHurtWorld world{harm};
  player_hurt::react(harm.player, harm.survival, world, damage_type, result);
}

// `before` has to be a snapshot taken ahead of the hit, because it is compared with the inventory
// as it stands now.
void play_armor_break_effects(const PlayerHitRecords& harm, const PlayerInventory& before) {
  SavedHurtWorld world{harm};
  player_hurt::play_armor_break_effects(before, *harm.inventory, world);
}

// An error stays an error, so 0 means a refused hit or one that took nothing, not a failure.
Result<float> damage_taken(const PlayerHitRecords& harm, float amount, std::string_view damage_type, DeathCause cause) {
  const HurtResult hit = LOAM_TRY(damage_player(harm, amount, damage_type, cause));
  return hit ? hit->amount : 0.0f;
}

}  // namespace damage

namespace fall {

Result<FallDamageResult> land(const PlayerHitRecords& harm, double fall_distance, BlockStateId landing) {
  const LoadedWorld& world = *harm.world.world;
  const LandingRule rule = landing_rule(world.state(landing), world.traits(landing));
  // This handle keeps the inventory from before the fall for the armour comparison below.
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
  // The reaction looks its rules up by damage type, so a hit without one gets neither break
  // effects nor reaction; the result is still returned.
  if (result.hit && result.damage_type) {
    damage::play_armor_break_effects(harm, *before);
    damage::react_to_player_damage(harm, *result.damage_type, result.hit);
  }
  return result;
}

}  // namespace fall

// Survival: the break sound and particles of a stack that broke in the player's hands or armour.

}  // namespace loam
