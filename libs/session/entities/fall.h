#pragma once

// Landing after a fall: the whole points of fall or stalagmite damage the distance and the block
// landed on come to, the fall sound of a block's sound group, and the jump-boost share of the safe
// fall distance.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/random.h"
#include "session/entities/damage.h"
#include "session/residency/game_mode.h"
#include "world/block_state.h"

namespace loam {

// What a landing came to: the hit (none when nothing was dealt), the damage type used (none when no
// damage was computed) and the computed damage.
struct FallDamageResult {
  HurtResult hit;
  std::optional<std::string> damage_type;
  std::int32_t damage = 0;
  friend bool operator==(const FallDamageResult&, const FallDamageResult&) = default;
};

// The landing block's share in the damage: the type it deals and how it scales the fall.
struct LandingRule {
  std::string_view damage_type;
  double distance_add = 0.0;
  double distance_factor = 1.0;
  double damage_factor = 1.0;
  friend bool operator==(const LandingRule&, const LandingRule&) = default;
};

// The fall sound of the block's sound group, or none.
std::optional<std::string> fall_sound_for_block(std::string_view block_id);
std::optional<std::string> fall_sound_for_block(const BlockTraits& traits);

namespace fall {

// The first row of the landing table the block (none: landed on nothing known), with its traits, matches.
LandingRule landing_rule(const BlockState* block, const BlockTraits& traits);
// The same for a block known by its name alone, as the demo world's are.
LandingRule landing_rule(const BlockState* block);

// The worn equipment's modifiers on the two attributes are added only with world data; `inventory`
// is the shared handle, taken for writing only when `hurt` is called.
Result<FallDamageResult> apply_fall_damage(const PlayerDamageContext& context, double fall_distance,
                                           const LandingRule& rule, Shared<PlayerInventory>& inventory,
                                           ArmorCache& armor, PlayerVitals& vitals, GameMode game_mode,
                                           bool fall_damage_rule, HurtCooldown& cooldown, Lcg48Random& equipment_random,
                                           const ItemDamageRules* rules);

// Each level of jump boost lets the player fall one block further unhurt.
void refresh_jump_boost_modifier(const PlayerDamageContext& context);

}  // namespace fall
}  // namespace loam
