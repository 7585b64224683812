/*
 * Reads a player's saved attributes out of NBT, filling in defaults for what was never saved. Most
 * readers name an attribute and its default base and pass through one shared lookup, which returns
 * the base and modifiers unclamped; bounds come in only when the value is computed. Maximum
 * health, movement speed and the attack bases depart from that path. Malformed modifiers are
 * reported as errors, while absent attributes are not.
 */
#include "session/residency/attributes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

#include "gamedata/enchantments/level_value.h"
#include "session/residency/nbt_read.h"
#include "session/residency/player_data.h"

namespace loam {

namespace {

constexpr std::string_view kPrefix = "voxelmoor:";

// An attribute id matches with or without the default namespace written out.
bool names_attribute(const NbtTag& element, std::string_view name) {
  const auto id = nbt_read::string_text(element.compound_get("id"));
  if (!id) return false;
  if (*id == name) return true;
  return id->starts_with(kPrefix) && std::string_view(*id).substr(kPrefix.size()) == name;
}

// Id, amount and operation are all required; the first one missing or unreadable ends the read
// with an error.
Result<AttributeModifier> read_modifier(const NbtTag& tag) {
  const auto id_text = nbt_read::string_text(tag.compound_get("id"));
  if (!id_text) return fail("attribute modifier has no id");
  ResourceId id = LOAM_TRY(with_context(ResourceId::parse(*id_text), "invalid attribute modifier id"));
  const auto amount = player_data::to_f64(tag.compound_get("amount"));
  if (!amount) return fail("attribute modifier has no numeric amount");
  const auto operation_text = nbt_read::string_text(tag.compound_get("operation"));
  if (!operation_text) return fail("attribute modifier has no operation");
  const AttributeOperation operation = LOAM_TRY(attribute_ops::parse(*operation_text));
  return AttributeModifier{std::move(id), *amount, operation};
}

Result<std::pair<AttributeInstance, AttributeInstance>> read_pair(const NbtTag& player, std::string_view first,
                                                                  double first_base, std::string_view second,
                                                                  double second_base) {
  AttributeInstance a = LOAM_TRY(attributes::read_saved(player, first, first_base));
  AttributeInstance b = LOAM_TRY(attributes::read_saved(player, second, second_base));
  return std::pair{std::move(a), std::move(b)};
}

}  // namespace

namespace attributes {

// A missing or non-list "attributes" tag gives the default base with no modifiers. If the name
// occurs twice, the later base wins and the modifiers of both are merged, a later one replacing an
// earlier one with the same id.
Result<AttributeInstance> read_saved(const NbtTag& player, std::string_view name, double default_base) {
  AttributeInstance out{default_base, {}};
  const NbtTag* saved = player.compound_get("attributes");
  const NbtList* list = saved ? saved->list() : nullptr;
  if (!list) return out;
  for (const NbtTag& element : list->elements) {
    if (!element.compound() || !names_attribute(element, name)) continue;
    // An entry that exists but has no numeric base gets 0.0; the default base applies only when
    // there is no entry at all.
    out.base = player_data::to_f64(element.compound_get("base")).value_or(0.0);
    const NbtTag* modifiers = element.compound_get("modifiers");
    const NbtList* modifier_list = modifiers ? modifiers->list() : nullptr;
    if (!modifier_list) continue;
    // One bad modifier fails the whole attribute instead of being skipped.
    for (const NbtTag& modifier : modifier_list->elements) out.insert_modifier(LOAM_TRY(read_modifier(modifier)));
  }
  return out;
}

}  // namespace attributes

namespace player_data {

Result<double> read_max_health(const NbtTag& player) {
  constexpr double kMinMaxHealth = 1.0;
  constexpr double kMaxMaxHealth = 1024.0;
  AttributeInstance max_health = LOAM_TRY(attributes::read_saved(player, "max_health", 20.0));
  // Only the saved base counts, so a base of 2000 gives 1024 whatever its modifiers say. They have
  // been parsed by now, so a malformed one still fails the read.
  max_health.modifiers.clear();
  return max_health.value(kMinMaxHealth, kMaxMaxHealth);
}

Result<std::pair<AttributeInstance, AttributeInstance>> read_fall_attributes(const NbtTag& player) {
  return read_pair(player, "safe_fall_distance", 3.0, "fall_damage_multiplier", 1.0);
}

Result<std::pair<AttributeInstance, AttributeInstance>> read_armor_attributes(const NbtTag& player) {
  return read_pair(player, "armor", 0.0, "armor_toughness", 0.0);
}

Result<AttributeInstance> read_oxygen_attribute(const NbtTag& player) {
  return attributes::read_saved(player, "oxygen_bonus", 0.0);
}

Result<AttributeInstance> read_bounciness(const NbtTag& player) {
  return attributes::read_saved(player, "bounciness", 0.0);
}

Result<AttributeInstance> read_jump_strength(const NbtTag& player) {
  return attributes::read_saved(player, "jump_strength", kDefaultJumpStrength);
}

Result<AttributeInstance> read_gravity(const NbtTag& player) { return attributes::read_saved(player, "gravity", 0.08); }

Result<AttributeInstance> read_water_movement_efficiency(const NbtTag& player) {
  return attributes::read_saved(player, "water_movement_efficiency", 0.0);
}

Result<AttributeInstance> read_movement_efficiency(const NbtTag& player) {
  return attributes::read_saved(player, "movement_efficiency", 0.0);
}

// The three reads stop at the first error, so a caller never gets a partly filled result.
Result<MiningAttributes> read_mining_attributes(const NbtTag& player) {
  MiningAttributes out;
  out.mining_efficiency = LOAM_TRY(attributes::read_saved(player, "mining_efficiency", 0.0));
  out.block_break_speed = LOAM_TRY(attributes::read_saved(player, "block_break_speed", 1.0));
  out.submerged_mining_speed = LOAM_TRY(attributes::read_saved(player, "submerged_mining_speed", 0.2));
  return out;
}

Result<AttributeInstance> read_movement_speed(const NbtTag& player) {
  AttributeInstance speed = LOAM_TRY(attributes::read_saved(player, "movement_speed", kDefaultMovementSpeed));
  // The walk speed replaces whatever base was saved with the attribute, so the lookup above
  // supplies only the modifiers.
  speed.base = static_cast<double>(LOAM_TRY(read_walk_speed(player)));
  return speed;
}

Result<AttributeInstance> read_attack_speed(const NbtTag& player) {
  return attributes::read_saved(player, "attack_speed", 4.0);
}

// Reads bases only and ignores modifiers. Without an "attributes" tag the result is 1.0 damage and
// 4.0 speed, and an attribute not listed keeps its default.
SavedAttackBases read_attack_bases(const NbtTag& player) {
  std::pair<double, double> bases{1.0, 4.0};
  const NbtTag* saved = player.compound_get("attributes");
  if (!saved) return bases;
  const NbtList* list = saved->list();
  if (!list) return std::nullopt;
  for (const NbtTag& element : list->elements) {
    double* target = names_attribute(element, "attack_damage")  ? &bases.first
                     : names_attribute(element, "attack_speed") ? &bases.second
                                                                : nullptr;
    if (!target) continue;
    const auto base = to_f64(element.compound_get("base"));
    // Stricter than the shared lookup: a matching entry whose base is missing, not numeric or not
    // finite voids both values instead of counting as 0.0.
    if (!base || !std::isfinite(*base)) return std::nullopt;
    *target = *base;
  }
  return bases;
}

}  // namespace player_data
}  // namespace loam
