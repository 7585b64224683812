#pragma once

// The player's hurt over either game: the hit with its armour wear, the break effects of armour it
// broke, and the reaction (knockback, exhaustion, the hurt and death sounds). Each game gives its
// reads, randoms and reporting through a world type; the rules are the entities' own.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "core/random.h"
#include "core/shared.h"
#include "session/entities/damage.h"
#include "session/entities/player_damage_records.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/player_state.h"
#include "session/items/active_registries.h"
#include "session/items/inventory.h"
#include "session/items/item_stack.h"

namespace loam::player_hurt {

// The player's records a hurt writes.
struct HurtRecords {
  PlayerState& player;
  SurvivalState& survival;
  PlayerPhaseState& player_phases;
  Shared<PlayerInventory>& inventory;
};

// What a hurt reaches of a game's world: the damage rules' context and the armour cache over its
// tables, the item damage rules of those tables, the randoms of the armour wear, the knockback and
// the sound pitch, where the damage-type tags come from, the knockback resistance (none where the
// world cannot give it, after telling why), the break effects of a stack and the player's sounds, and
// where a failed rule is told.
template <typename World>
concept HurtWorld = requires(World& w, const ActiveRegistries& registries, std::string_view text, float pitch,
                             const Error& error, const ItemStack& stack) {
  { w.damage_context() } -> std::same_as<PlayerDamageContext>;
  { w.armor_cache() } -> std::same_as<ArmorCache>;
  { w.item_damage_rules(registries) } -> std::same_as<ItemDamageRules>;
  { w.hurt_random() } -> std::same_as<Lcg48Random&>;
  { w.knockback_random() } -> std::same_as<Lcg48Random&>;
  { w.sound_random() } -> std::same_as<Lcg48Random&>;
  { w.damage_types() } -> std::same_as<const EnchantmentRegistry*>;
  { w.knockback_resistance(text) } -> std::same_as<std::optional<double>>;
  w.play_break_effects(stack);
  w.play_player_sound(text, pitch);
  w.report(text, error);
};

// The break effects of each armour piece that `before` held and `now` no longer does, feet first.
template <HurtWorld World>
void play_armor_break_effects(const PlayerInventory& before, const PlayerInventory& now, World& world) {
  for (std::size_t slot = kArmorSlots; slot-- > 0;) {
    if (before.armor[slot] && !now.armor[slot]) world.play_break_effects(*before.armor[slot]);
  }
}

// The hit, with the armour's wear and the break effects of armour it broke. An error changes nothing
// and is returned.
template <HurtWorld World>
Result<HurtResult> hurt(const HurtRecords& r, World& world, float amount, std::string_view damage_type) {
  const Shared<PlayerInventory> before = r.inventory;
  PlayerInventory& inventory = PlayerInventory::make_mut(r.inventory);
  ArmorCache armor = world.armor_cache();
  HurtCooldown cooldown = damage::hurt_cooldown(r.player, r.survival);
  const ActiveRegistries registries = *armor.registries;
  const ItemDamageRules rules = world.item_damage_rules(registries);
  const HurtResult result =
      LOAM_TRY(damage::hurt(world.damage_context(), amount, damage_type, inventory, armor, r.survival.health_and_food,
                            r.player.game_mode, cooldown, world.hurt_random(), &rules));
  damage::store_armor_cache(r.survival, r.player_phases, armor);
  damage::store_hurt_cooldown(r.player, r.survival, cooldown);
  if (result) play_armor_break_effects(*before, *r.inventory, world);
  return result;
}

// The player's sound at volume 1 with the pitch of two draws.
template <HurtWorld World>
void play_sound(World& world, std::string_view sound) {
  const float f1 = world.sound_random().next_float();
  const float f2 = world.sound_random().next_float();
  world.play_player_sound(sound, (f1 - f2) * 0.2f + 1.0f);
}

// The reaction to a hit: for a new hit the knockback unless the damage type is tagged without it; the
// exhaustion of damage taken; the hurt sound of a new hit; the death sound when no health is left.
template <HurtWorld World>
void react(PlayerState& player, SurvivalState& survival, World& world, std::string_view damage_type,
           const HurtResult& result) {
  if (!result) return;
  if (result->new_hit) {
    Result<bool> immune = damage::damage_type_has_tag(world.damage_types(), "voxelmoor:no_knockback", damage_type);
    if (!immune) {
      world.report("player damage knockback tag: ", immune.error());
    } else if (!*immune) {
      if (const std::optional<double> resistance = world.knockback_resistance(damage_type)) {
        player.motion =
            damage::knockback_vector(player.motion, player.on_ground != 0, *resistance, world.knockback_random());
      }
    }
  }
  if (result->amount > 0.0f || result->new_hit) {
    Result<DamageTypeDefinition> definition = damage::damage_type_lookup(world.damage_context(), damage_type);
    if (!definition) {
      world.report("player damage type: ", definition.error());
    } else {
      HealthAndFood& vitals = survival.health_and_food;
      if (result->amount > 0.0f) vitals.exhaustion = std::min(40.0f, vitals.exhaustion + definition->exhaustion);
      if (result->new_hit) play_sound(world, damage::hurt_sound(definition->effects));
    }
  }
  if (!(survival.health_and_food.health > 0.0f)) play_sound(world, "entity.player.death");
}

}  // namespace loam::player_hurt
