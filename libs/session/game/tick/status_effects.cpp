/*
 * Applies one tick of the player's status effects to a loaded game. `run` wraps the game in a
 * SavedEffects and passes it to the step template, which calls back into it around poison,
 * regeneration and the countdowns. Effects are tested for being due before the countdown shortens
 * them. What poison did is kept in the wrapper, so that the opposite order can be replayed on a
 * copy and compared. Failures and differences end up as inexact marks in the game's tick state,
 * with status messages for poison.
 */
#include "session/game/tick/status_effects.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gamedata/enchantments/damage_types.h"
#include "session/entities/damage.h"
#include "session/entities/player_damage_records.h"
#include "session/entities/player_state.h"
#include "session/entities/survival.h"
#include "session/game/player/bubble_push.h"
#include "session/game/player/equipment_values.h"
#include "session/game/player/location_effect_application.h"
#include "session/game/player/player_damage.h"
#include "session/game/state/loaded_game.h"
#include "session/items/effects.h"

namespace loam::status_effects {

namespace {

// A hit worked out on copies of everything but the health record it is given; what the game holds
// stays as it is.
Result<float> hurt(const LoadedGame& game, HealthAndFood& health, float amount, std::string_view damage_type) {
  // `damage::hurt` is given these copies, the generator included, so a trial hit uses up no random
  // draws and wears no equipment of the real player.
  AttributeInstance safe_fall_distance = game.survival.fall_damage.safe_fall_distance;
  AttributeInstance fall_damage_multiplier = game.survival.fall_damage.fall_damage_multiplier;
  ActiveEffects effects = game.player.effects;
  const PlayerDamageContext context{safe_fall_distance, fall_damage_multiplier,
                                    game.installed.enchantments ? &**game.installed.enchantments : nullptr, effects};
  PlayerInventory inventory = game.inventory->clone();
  ArmorCache armor = damage::armor_cache(game.player, game.survival, game.player_phases, game.installed);
  HurtCooldown cooldown = damage::hurt_cooldown(game.player, game.survival);
  Lcg48Random random = game.survival.equipment_random;
  const ActiveRegistries enchantments = *armor.registries;
  const ItemDamageRules rules = damage::item_damage_rules(game.installed, enchantments);
  const HurtResult hit = LOAM_TRY(damage::hurt(context, amount, damage_type, inventory, armor, health,
                                               game.player.game_mode, cooldown, random, &rules));
  // No hit counts as 0 damage taken, which is different from an error.
  return hit ? hit->amount : 0.0f;
}

// Gives the player's block relative to the world origin, or nothing if the absolute block does not
// fit 32 bits. With position 3.7 and origin 160, 3 + 160 = 163 is checked and 163 - 160 = 3
// returned; -0.5 floors to -1.
std::optional<IVec3> floored_block(const GameWorld& world, const PlayerState& player) {
  IVec3 out;
  std::array<std::int32_t*, 3> axes{&out.x, &out.y, &out.z};
  const std::array<std::int32_t, 3> origin{world.origin.x, world.origin.y, world.origin.z};
  for (int i = 0; i < 3; ++i) {
    // The sum is made in double, so it cannot wrap before the check; the negated test also turns
    // NaN away.
    const double v = std::floor(player.position[i]) + origin[i];
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return std::nullopt;
    *axes[i] = static_cast<std::int32_t>(v) - origin[i];
  }
  return out;
}

// Applies location effects when the player's block differs from the one last stored. Going from a
// known block to none counts as a change; having none before and none now does not.
void location_effects(LoadedGame& game) {
  PlayerPhaseState& s = game.player_phases;
  const std::optional<IVec3> now = floored_block(game.world, game.player);
  if (s.last_block_pos_known && s.last_block_pos && now && *s.last_block_pos == *now) return;
  if (!(s.last_block_pos_known && s.last_block_pos) && !now) return;
  s.last_block_pos = now;
  s.last_block_pos_known = true;
  location_effects::apply_player_location_effects(game, LocationEffectMode::BlockChanged);
}

// The saved game as the effect step reaches it. Poison then regeneration act as the tick applies
// them, and regeneration then poison on a copy: the saved data does not say which came first, so a
// difference marks the state inexact.
struct SavedEffects {
  LoadedGame& game;
  // These keep their defaults when poison did not act, so the comparison later reads that as no
  // damage and no failure. They hold for one step, as `run` makes a new object each time.
  float real_taken = 0.0f;
  bool real_failed = false;

  void before_effects() {
    location_effects(game);
    EffectJournal& journal = bubble_push::journal(game.player, game.survival, game.player_phases);
    // Stops at the largest value and does not wrap to 0.
    if (journal.counter != std::numeric_limits<std::uint64_t>::max()) ++journal.counter;
  }

  // An inexact damage mark left from earlier is enough to make the state inexact, even when this
  // hit succeeds.
  void poison() {
    const bool inexact_before = game.ticks.damage_inexact != 0;
    Result<float> taken = damage::damage_taken(PlayerHitRecords(game), 1.0f, "voxelmoor:magic", DeathCause::Poison);
    if (taken) {
      real_taken = *taken;
    } else {
      real_failed = true;
      game.messages.status.push_back("player poison damage: " + taken.error().to_string());
      game.ticks.damage_inexact = 1;
    }
    if (real_failed || inexact_before) {
      game.messages.status.push_back("player poison damage could not be resolved");
      game.ticks.state_inexact = 1;
    }
  }

  void after_poison_and_regeneration(const DueEffects& due, const HealthAndFood& before) {
    if (!(due.poison && due.regeneration)) return;
    const HealthAndFood& h = game.survival.health_and_food;
    HealthAndFood copy = before;
    // Regeneration first, then poison. From 1.0 health the real order skips poison and leaves
    // `real_taken` at 0, while the healed copy can rise above 1.0 and be hurt, which marks the
    // state inexact.
    survival::heal(copy, 1.0f);
    float copy_taken = 0.0f;
    bool copy_failed = false;
    if (copy.health > 1.0f) {
      Result<float> taken = hurt(game, copy, 1.0f, "voxelmoor:magic");
      if (taken) {
        copy_taken = *taken;
        if (copy_taken > 0.0f && game.installed.enchantments) {
          if (auto definition = damage_types::definition(**game.installed.enchantments, "voxelmoor:magic")) {
            // The whole record is compared below, so the copy must also carry the damage type's
            // exhaustion, capped at 40.
            copy.exhaustion = std::min(40.0f, copy.exhaustion + definition->exhaustion);
          }
        }
      } else {
        copy_failed = true;
      }
    }
    if (copy_failed || real_failed || copy_taken != real_taken || !(copy == h)) game.ticks.state_inexact = 1;
  }

  void after_count_down(SpeedChange changed) {
    // Movement is updated only if a speed or slowness amplifier changed; the location effects
    // after it run on every call.
    if (changed.any()) equipment_values::movement_effects(game.player, changed.speed, changed.slowness);
    location_effects::apply_player_location_effects(game, LocationEffectMode::EquipmentChanged);
  }
};

// Rebuilds the safe fall distance modifier from the slot as it now stands. Removing the old one
// first keeps repeated calls from adding up; amplifier 1 gives +2.
void sync_jump_boost(PlayerState& player, SurvivalState& survival) {
  AttributeInstance& safe = survival.fall_damage.safe_fall_distance;
  const ResourceId key{"voxelmoor", "effect.jump_boost"};
  safe.remove_modifier(key);
  if (const EffectSlot& jump = player.effects.slot(EffectSlotId::JumpBoost); jump.effect) {
    safe.insert_modifier(
        AttributeModifier{key, static_cast<double>(jump.effect->amplifier + 1), AttributeOperation::AddValue});
  }
}

// `effects_due` and `count_down` test `breathing_first` in opposite ways, so a step that gives
// both the same rules ticks these slots once.
void tick_breathing(BreathingEffects& breathing) {
  for (EffectSlot& slot : breathing.slots) slot.tick();
}

}  // namespace

DueEffects effects_due(PlayerState& player, EffectRules rules) {
  if (rules.breathing_first) tick_breathing(player.breathing);
  const std::int64_t ticks_alive = player.actions.ticks_alive;
  return DueEffects{.poison = due(player.effects.slot(EffectSlotId::Poison), 25, 4, ticks_alive),
                    .regeneration = due(player.effects.slot(EffectSlotId::Regeneration), 50, 5, ticks_alive)};
}

SpeedChange count_down(PlayerState& player, SurvivalState& survival, EffectRules rules) {
  HealthAndFood& vitals = survival.health_and_food;
  ActiveEffects& effects = player.effects;
  if (const EffectSlot& hunger = effects.slot(EffectSlotId::Hunger);
      hunger.effect && (hunger.effect->duration == kInfiniteEffectDuration || hunger.effect->duration > 0) &&
      vitals.health > 0.0f && player.game_mode != GameMode::Creative && player.game_mode != GameMode::Spectator) {
    // With the mask, amplifier 33 becomes 1 and costs 0.005 * 2 = 0.01 exhaustion; as a whole byte
    // it would cost 0.005 * 34 = 0.17.
    const std::uint8_t amplifier =
        rules.hunger_amplifier_bits ? hunger.effect->amplifier & 0x1F : hunger.effect->amplifier;
    vitals.exhaustion = std::min(40.0f, vitals.exhaustion + 0.005f * static_cast<float>(amplifier + 1));
  }

  const EffectSlot& jump = effects.slot(EffectSlotId::JumpBoost);
  // Must be worked out before `effects.tick()` changes the duration. An infinite duration is
  // excluded by name, whatever its value compares to.
  const bool jump_ends = jump.effect && jump.effect->duration != kInfiniteEffectDuration && jump.effect->duration <= 1;
  // Called before and after the tick. An absent effect is nullopt, so an effect that ends differs
  // from one with amplifier 0.
  const auto amplifiers = [&effects] {
    const auto of = [&effects](EffectSlotId id) -> std::optional<std::uint8_t> {
      const EffectSlot& slot = effects.slot(id);
      return slot.effect ? std::optional(slot.effect->amplifier) : std::nullopt;
    };
    return std::pair{of(EffectSlotId::Speed), of(EffectSlotId::Slowness)};
  };
  const auto before = amplifiers();
  effects.tick();
  if (jump_ends) sync_jump_boost(player, survival);
  const auto after = amplifiers();

  if (!rules.breathing_first) tick_breathing(player.breathing);
  return SpeedChange{.speed = before.first != after.first, .slowness = before.second != after.second};
}

void run(LoadedGame& game) {
  SavedEffects world{game};
  // Picks the four-argument template; the default rules tick breathing first and mask the hunger
  // amplifier.
  run(game.player, game.survival, world, EffectRules{});
}

}  // namespace loam::status_effects
