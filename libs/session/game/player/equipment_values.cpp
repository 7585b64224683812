/*
 * Turns the modifiers of worn and held equipment into the numbers the rest of the game reads:
 * movement speeds, mining values, armour and a set of single bounded values. The single values go
 * through refresh, which compares a key with the inventory revision, collects the modifiers onto
 * the base attribute, and stores the result or clears it and adds a status line. Movement speed
 * has its own cache, keyed by the inventory revision and the speed and slowness amplifiers.
 * movement_effects edits the speed attribute and empties that cache, so a speed refresh has to
 * follow it. Armour has no key and is computed at each call.
 */
#include "session/game/player/equipment_values.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "session/items/active_registries.h"
#include "session/items/equipment_attributes.h"

namespace loam::equipment_values {
namespace {

// One attribute that refresh can evaluate: the name its modifiers are collected by, the bounds
// given to the evaluation, and the text put before an error on the status line. Gravity and
// knockback resistance have a minimum below zero; the others stop at 0.
struct Member {
  std::string_view attribute;
  double minimum;
  double maximum;
  std::string_view prefix;
};

constexpr Member kOxygen{"oxygen_bonus", 0.0, 1024.0, "player oxygen equipment: "};
constexpr Member kBounciness{"bounciness", 0.0, 1.0, "player bounciness: "};
constexpr Member kJumpStrength{"jump_strength", 0.0, 32.0, "player jump strength equipment: "};
constexpr Member kGravity{"gravity", -1.0, 1.0, "player gravity equipment: "};
constexpr Member kWaterEfficiency{"water_movement_efficiency", 0.0, 1.0,
                                  "player water movement efficiency equipment: "};
constexpr Member kMovementEfficiency{"movement_efficiency", 0.0, 1.0, "player movement efficiency equipment: "};
constexpr Member kKnockback{"knockback_resistance", -2.0, 1.0, "player knockback resistance equipment: "};
constexpr std::string_view kMiningPrefix = "player mining equipment: ";
constexpr std::string_view kSpeedPrefix = "player movement speed equipment: ";
// The speeds a failed evaluation leaves, walking then sprinting.
constexpr std::array<float, 2> kFallbackSpeeds{0.1f, 0.13000001f};

// None means the effect is not active, which is not the same as amplifier 0, the first level of an
// active effect. The speed key and movement_effects both depend on that difference.
std::optional<std::uint8_t> amplifier_of(const PlayerState& player, EffectSlotId id) {
  const EffectSlot& slot = player.effects.slot(id);
  if (!slot.effect) return std::nullopt;
  return slot.effect->amplifier;
}

// Whether the value keyed by `key` must be computed now; the key is taken before computing so that
// a failure is not repeated until the inventory changes.
bool take_key(const EquipmentValueContext& context, std::optional<std::uint64_t>& key) {
  // An empty key equals no revision, so resetting a key forces one computation. With key 7 and
  // revision 7 this returns false; at revision 8 the key becomes 8 and it returns true.
  const std::uint64_t revision = context.inventory->revision;
  if (key == revision) return false;
  key = revision;
  return true;
}

// `location`: the attribute also takes the applied location-enchantment modifiers.
void refresh(const EquipmentValueContext& context, const Member& member, std::optional<std::uint64_t>& key,
             const AttributeInstance& base, std::optional<double>& stored, bool location = false) {
  if (!take_key(context, key)) return;
  // The lambda gives LOAM_TRY something to return from: an error in either step lands in `value`
  // and is handled below instead of leaving refresh.
  Result<double> value = [&]() -> Result<double> {
    AttributeInstance collected = LOAM_TRY(inventory::collect_attribute_modifiers(
        base, *context.inventory, active_registries(context.installed), member.attribute));
    // Joined before the evaluation, so the bounds apply to the equipment's and the location's
    // modifiers together.
    if (location) {
      collected = LOAM_TRY(
          location_enchantments::insert_location_modifier(std::move(collected), context.location, member.attribute));
    }
    return collected.value(member.minimum, member.maximum);
  }();
  if (value) {
    stored = *value;
  } else {
    // A number from earlier equipment must not outlive a failure. The key is already taken, so the
    // value stays empty until the revision changes or the key is reset.
    stored.reset();
    context.status.push_back(std::string(member.prefix) + value.error().to_string());
  }
}

}  // namespace

namespace {

// Kept out of the refresh's fresh-key path, which every tick of both games takes: the speeds are
// computed again only when their key changes.
[[gnu::cold, gnu::noinline]] Result<std::array<float, 2>> computed_speeds(const PlayerState& p,
                                                                          const SpeedEquipment* equipment,
                                                                          const MovementSpeedKey& key) {
  // An error in either speed fails the pair, so the cache holds two computed speeds or two
  // fallback ones, not a mixture.
  const auto walking_and_sprinting = [&](const AttributeInstance& speed) -> Result<std::array<float, 2>> {
    const float walking =
        LOAM_TRY(attribute_instance::movement_speed_with_effects(speed, key.speed, key.slowness, false));
    const float sprinting =
        LOAM_TRY(attribute_instance::movement_speed_with_effects(speed, key.speed, key.slowness, true));
    return std::array{walking, sprinting};
  };
  // Without equipment the location modifiers are left out as well, since they are reached only
  // through `equipment`.
  if (!equipment) return walking_and_sprinting(p.attributes.movement_speed);
  AttributeInstance collected = LOAM_TRY(inventory::collect_attribute_modifiers(
      p.attributes.movement_speed, equipment->inventory, active_registries(equipment->installed), "movement_speed"));
  collected = LOAM_TRY(
      location_enchantments::insert_location_modifier(std::move(collected), equipment->location, "movement_speed"));
  return walking_and_sprinting(collected);
}

}  // namespace

Result<void> refresh_movement_speed_values(PlayerState& p, const SpeedEquipment* equipment) {
  // Revision 0 stands in when there is no equipment, so that player's key changes only with the
  // two amplifiers.
  const MovementSpeedKey key{equipment ? equipment->inventory.revision : 0, amplifier_of(p, EffectSlotId::Speed),
                             amplifier_of(p, EffectSlotId::Slowness)};
  // The key alone is not enough: movement_effects empties the cache and leaves the key as it was,
  // and that must still lead to a new computation.
  if (p.movement_speed_cache && p.movement_speed_key == key) return {};
  Result<std::array<float, 2>> speeds = computed_speeds(p, equipment, key);
  // Kept after a failure too, so the failure waits for the key to change.
  p.movement_speed_cache = speeds.value_or(kFallbackSpeeds);
  p.movement_speed_key = key;
  if (!speeds) return std::unexpected(std::move(speeds.error()));
  return {};
}

void refresh_movement_speed(const EquipmentValueContext& context) {
  const SpeedEquipment equipment{*context.inventory, context.installed, context.location};
  // A repeated call with the same key returns from the cache without an error, so one failure adds
  // one status line and not one per call.
  if (Result<void> refreshed = refresh_movement_speed_values(context.player, &equipment); !refreshed) {
    context.status.push_back(std::string(kSpeedPrefix) + refreshed.error().to_string());
  }
}

void movement_effects(PlayerState& player, bool speed_changed, bool slowness_changed) {
  const auto update = [&](EffectSlotId id, std::string_view path, float per_level) {
    const ResourceId modifier{std::string(kDefaultNamespace), std::string(path)};
    // Removed first in every case: an ended effect then leaves no modifier behind, and a new
    // amplifier replaces the old amount instead of adding to it.
    player.attributes.movement_speed.remove_modifier(modifier);
    if (const std::optional<std::uint8_t> amplifier = amplifier_of(player, id)) {
      // Amplifiers count from 0, hence the added 1: speed with amplifier 1 gives about 0.2 * 2 =
      // 0.4, slowness with amplifier 0 gives about -0.15.
      const double amount = static_cast<double>(per_level) * (static_cast<double>(*amplifier) + 1.0);
      player.attributes.movement_speed.insert_modifier(
          AttributeModifier{modifier, amount, AttributeOperation::AddMultipliedTotal});
    }
    // The attribute's modifiers are not part of the speed key, so the cache is dropped here even
    // when the amplifier is unchanged.
    player.movement_speed_cache.reset();
  };
  if (speed_changed) update(EffectSlotId::Speed, "effect.speed", 0.2f);
  if (slowness_changed) update(EffectSlotId::Slowness, "effect.slowness", -0.15f);
}

void refresh_before_breathing(const EquipmentValueContext& context) {
  PlayerState& p = context.player;
  EquipmentValueKeys& keys = context.keys;
  const PlayerAttributes& a = p.attributes;
  RestoredAttributeValues& v = p.values;
  // Without a registry the bonus keeps its last value and flag; breathing reads the flag.
  if (context.installed.enchantments) refresh(context, kOxygen, keys.oxygen_bonus, a.oxygen_bonus, v.oxygen_bonus);
  refresh(context, kBounciness, keys.bounciness, a.bounciness, v.bounciness);
  refresh(context, kJumpStrength, keys.jump_strength, a.jump_strength, v.jump_strength);
  refresh(context, kGravity, keys.gravity, a.gravity, v.gravity);
  refresh(context, kWaterEfficiency, keys.water_movement_efficiency, a.water_movement_efficiency,
          v.water_movement_efficiency);
  refresh_movement_efficiency(context);
  // The three mining values share one key and one result, so a failure in any of them replaces all
  // three.
  if (take_key(context, keys.mining)) {
    Result<std::array<double, 3>> mining =
        inventory::mining_attributes(a.mining_efficiency, a.block_break_speed, a.submerged_mining_speed,
                                     *context.inventory, active_registries(context.installed));
    if (mining) {
      p.mining_values = MiningValues{(*mining)[0], (*mining)[1], (*mining)[2]};
    } else {
      // Unlike the single values, which become empty, mining falls back to fixed numbers, so a
      // reader finds a usable triple after a failure too.
      p.mining_values = MiningValues{0.0, 1.0, 0.2};
      context.status.push_back(std::string(kMiningPrefix) + mining.error().to_string());
    }
  }
}

void refresh_movement_efficiency(const EquipmentValueContext& context) {
  refresh(context, kMovementEfficiency, context.keys.movement_efficiency, context.player.attributes.movement_efficiency,
          context.player.values.movement_efficiency, true);
}

void refresh_knockback_resistance(const EquipmentValueContext& context) {
  refresh(context, kKnockback, context.keys.knockback_resistance, context.player.attributes.knockback_resistance,
          context.player.values.knockback_resistance);
}

void refresh_armor(const EquipmentValueContext& context) {
  // With no enchantment registry installed an empty one is used, so armour is still computed; the
  // oxygen bonus is skipped in that case.
  const Shared<EnchantmentRegistry> registry =
      context.installed.enchantments ? *context.installed.enchantments : Shared<EnchantmentRegistry>::make();
  Result<std::pair<double, double>> armor =
      inventory::armor_and_toughness(context.player.attributes.armor, context.player.attributes.armor_toughness,
                                     *context.inventory, ActiveRegistries(registry));
  if (armor) {
    context.survival.armor_values = *armor;
  } else {
    context.survival.armor_values.reset();
    context.status.push_back("player armor equipment: " + armor.error().to_string());
  }
}

}  // namespace loam::equipment_values
