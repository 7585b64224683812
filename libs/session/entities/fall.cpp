/*
 * Turns a landing into damage in two steps: landing_rule picks how the block scales the fall, then
 * apply_fall_damage combines that rule with the player's safe distance and multiplier and passes
 * whole points to damage::hurt. The jump boost share sits in the safe distance attribute, so
 * refresh_jump_boost_modifier has to run after the effect changes and before a landing is
 * computed. The fall sound is a separate lookup with no part in the damage.
 */
#include "session/entities/fall.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/saturating.h"
#include "gamedata/enchantments/damage_types.h"
#include "session/items/equipment_attributes.h"
#include "world/block_traits.h"

namespace loam {
namespace {

constexpr std::string_view kFall = "voxelmoor:fall";
constexpr std::string_view kStalagmite = "voxelmoor:stalagmite";
constexpr std::string_view kJumpBoostModifier = "effect.jump_boost";
// The single-precision 0.2 of hay and honey, widened.
constexpr double kSoftLanding = static_cast<double>(0.2f);

bool property_is(const BlockState& state, std::string_view key, std::string_view value) {
  const auto it = state.properties.find(std::string(key));
  return it != state.properties.end() && it->second == value;
}

// The attribute's value, with the worn equipment's modifiers only when the world has damage data.
Result<double> fall_attribute(const PlayerDamageContext& context, const AttributeInstance& base,
                              const PlayerInventory& inventory, const ArmorCache& armor, std::string_view attribute,
                              double low, double high) {
  if (context.world_damage_data == nullptr) return base.value(low, high);
  // An armour cache without registries falls back to empty ones, so the collection below still
  // runs.
  const ActiveRegistries registries = armor.registries ? *armor.registries : ActiveRegistries();
  const AttributeInstance worn =
      LOAM_TRY(inventory::collect_attribute_modifiers(base, inventory, registries, attribute));
  return worn.value(low, high);
}

}  // namespace

std::optional<std::string> fall_sound_for_block(std::string_view block_id) {
  return fall_sound_for_block(block_traits::classify(block_id));
}

std::optional<std::string> fall_sound_for_block(const BlockTraits& traits) {
  switch (traits.fall_sound) {
    case FallSound::None: return std::nullopt;
    case FallSound::Stone: return "block.stone.fall";
    case FallSound::Gravel: return "block.gravel.fall";
    case FallSound::Grass: return "block.grass.fall";
    case FallSound::Sand: return "block.sand.fall";
    case FallSound::Glass: return "block.glass.fall";
    case FallSound::Deepslate: return "block.deepslate.fall";
    case FallSound::Wood: return "block.wood.fall";
    case FallSound::CherryWood: return "block.cherry_wood.fall";
    case FallSound::BambooWood: return "block.bamboo_wood.fall";
    case FallSound::NetherWood: return "block.nether_wood.fall";
    case FallSound::Stem: return "block.stem.fall";
    case FallSound::Basalt: return "block.basalt.fall";
    case FallSound::Netherrack: return "block.netherrack.fall";
    case FallSound::NetherBricks: return "block.nether_bricks.fall";
    case FallSound::Snow: return "block.snow.fall";
    case FallSound::Moss: return "block.moss.fall";
    case FallSound::RootedDirt: return "block.rooted_dirt.fall";
    case FallSound::HoneyBlock: return "block.honey_block.fall";
    case FallSound::NetherOre: return "block.nether_ore.fall";
    case FallSound::NetherGoldOre: return "block.nether_gold_ore.fall";
  }
  // Reached by a value that none of the cases names; it counts as soundless.
  return std::nullopt;
}

namespace fall {

// The first match wins. Where a factor sits matters, as the safe distance is subtracted between
// the two: with a safe distance of 3, a fall of 10 onto a bed counts as 5 and costs 2 points,
// while onto hay the 7 points left become 1.4 and cost 1.
LandingRule landing_rule(const BlockState* block, const BlockTraits& traits) {
  const LandingRule plain{kFall, 0.0, 1.0, 1.0};
  if (block == nullptr) return plain;
  if (traits.is(NamedBlock::HayBlock) || traits.is(NamedBlock::HoneyBlock)) return {kFall, 0.0, 1.0, kSoftLanding};
  if (traits.is(NamedBlock::SlimeBlock) || traits.is(NamedBlock::PowderSnow)) return {kFall, 0.0, 1.0, 0.0};
  if (traits.is(NamedBlock::ShelfMushroom)) return {kFall, 0.0, 0.5, 1.0};
  // Must stay ahead of the bed flag test: a straw bed carrying that flag would otherwise get the
  // halved distance.
  if (traits.is(NamedBlock::StrawBed)) return plain;
  if (traits.game_namespace && traits.has(BlockFlag::Bed)) return {kFall, 0.0, 0.5, 1.0};
  if (traits.is(NamedBlock::PointedDripstone) && property_is(*block, "vertical_direction", "up") &&
      property_is(*block, "thickness", "tip")) {
    // A fall of 5 with a safe distance of 3 gives 2 * (7.5 - 3) = 9 points here, against 2 on
    // plain ground.
    return {kStalagmite, 2.5, 1.0, 2.0};
  }
  return plain;
}

LandingRule landing_rule(const BlockState* block) {
  return landing_rule(block, block != nullptr ? block_traits::classify(*block) : BlockTraits{});
}

Result<FallDamageResult> apply_fall_damage(const PlayerDamageContext& context, double fall_distance,
                                           const LandingRule& rule, Shared<PlayerInventory>& inventory,
                                           ArmorCache& armor, PlayerVitals& vitals, GameMode game_mode,
                                           bool fall_damage_rule, HurtCooldown& cooldown, Lcg48Random& equipment_random,
                                           const ItemDamageRules* rules) {
  // The negated comparisons also catch NaN, so a NaN distance or health ends here instead of
  // reaching the arithmetic.
  if (!(fall_distance > 0.0) || !(vitals.health > 0.0f) || game_mode == GameMode::Creative ||
      game_mode == GameMode::Spectator) {
    return FallDamageResult{};
  }
  if (context.world_damage_data != nullptr &&
      LOAM_TRY(fall_immunity::tag_contains(&context.world_damage_data->fall_damage_immune, "voxelmoor:player"))) {
    return FallDamageResult{};
  }
  const double safe = LOAM_TRY(
      fall_attribute(context, context.safe_fall_distance, *inventory, armor, "safe_fall_distance", -1024.0, 1024.0));
  const double multiplier = LOAM_TRY(
      fall_attribute(context, context.fall_damage_multiplier, *inventory, armor, "fall_damage_multiplier", 0.0, 100.0));
  // The 1e-6 lifts a result that rounding left a hair under a whole point: 5 blocks with a safe
  // distance of 3 give 2.000001, floored to 2.
  const double raw =
      rule.damage_factor * ((rule.distance_add + fall_distance * rule.distance_factor) + 1e-6 - safe) * multiplier;
  const std::int32_t damage = saturating_floor<std::int32_t>(raw);
  // A fall within the safe distance comes out negative or below one point and ends here, with no
  // damage type in the result.
  if (damage <= 0) return FallDamageResult{};

  FallDamageResult result{std::nullopt, std::string(rule.damage_type), damage};
  // With the game rule off, a type tagged as fall damage returns its computed points with an empty
  // hit; a type without the tag still hurts.
  if (!fall_damage_rule &&
      LOAM_TRY(damage::damage_type_has_tag(context.world_damage_data, "voxelmoor:is_fall", rule.damage_type))) {
    return result;
  }
  result.hit =
      LOAM_TRY(damage::hurt(context, static_cast<float>(damage), rule.damage_type, PlayerInventory::make_mut(inventory),
                            armor, vitals, game_mode, cooldown, equipment_random, rules));
  return result;
}

void refresh_jump_boost_modifier(const PlayerDamageContext& context) {
  const ResourceId key{"voxelmoor", std::string(kJumpBoostModifier)};
  // Removing first keeps repeated calls from stacking and clears the bonus once the effect is
  // gone. The amplifier counts from zero, so amplifier 1 adds 2 blocks.
  context.safe_fall_distance.remove_modifier(key);
  if (const EffectSlot& jump = context.effects.slot(EffectSlotId::JumpBoost); jump.effect) {
    context.safe_fall_distance.insert_modifier(
        AttributeModifier{key, static_cast<double>(jump.effect->amplifier) + 1.0, AttributeOperation::AddValue});
  }
}

}  // namespace fall
}  // namespace loam
