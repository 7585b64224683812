#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "core/error.h"
#include "persistence/nbt_tag.h"
#include "session/residency/attribute_instance.h"
#include "session/residency/nbt_read.h"

namespace loam {

// The saved bases of attack_damage and attack_speed, which the client shows.
using SavedAttackBases = std::optional<std::pair<double, double>>;

inline constexpr double kDefaultJumpStrength = static_cast<double>(0.42f);
inline constexpr double kDefaultMovementSpeed = static_cast<double>(0.1f);

namespace attributes {

// One attribute of the saved "attributes" list. Every element naming it applies in list order (its
// base, 0.0 when it has none, and its modifiers); `default_base` only when none names it.
Result<AttributeInstance> read_saved(const NbtTag& player, std::string_view name, double default_base);

}  // namespace attributes

// The attribute readers of the player compound, one per restore.
namespace player_data {

// The maximum health from the saved max_health attribute: modifiers dropped, clamped to [1, 1024].
Result<double> read_max_health(const NbtTag& player);
// safe_fall_distance, then fall_damage_multiplier.
Result<std::pair<AttributeInstance, AttributeInstance>> read_fall_attributes(const NbtTag& player);
// armor, then armor_toughness.
Result<std::pair<AttributeInstance, AttributeInstance>> read_armor_attributes(const NbtTag& player);
Result<AttributeInstance> read_oxygen_attribute(const NbtTag& player);
Result<AttributeInstance> read_bounciness(const NbtTag& player);
Result<AttributeInstance> read_jump_strength(const NbtTag& player);
Result<AttributeInstance> read_gravity(const NbtTag& player);
Result<AttributeInstance> read_water_movement_efficiency(const NbtTag& player);
Result<AttributeInstance> read_movement_efficiency(const NbtTag& player);

struct MiningAttributes {
  AttributeInstance mining_efficiency;
  AttributeInstance block_break_speed;
  AttributeInstance submerged_mining_speed;

  friend bool operator==(const MiningAttributes&, const MiningAttributes&) = default;
};
Result<MiningAttributes> read_mining_attributes(const NbtTag& player);
// The saved modifiers with the base replaced by "abilities" / "walkSpeed".
Result<AttributeInstance> read_movement_speed(const NbtTag& player);
Result<AttributeInstance> read_attack_speed(const NbtTag& player);
// 1.0 and 4.0 without "attributes"; none when the list is no list or a named element lacks a finite base.
SavedAttackBases read_attack_bases(const NbtTag& player);

}  // namespace player_data
}  // namespace loam
