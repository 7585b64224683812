#include "session/entities/fall.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/ore.h"
#include "core/saturating.h"
#include "core/wood.h"
#include "gamedata/damage_types.h"
#include "world/block_traits.h"

namespace loam {
namespace {

constexpr std::string_view kFall = "voxelmoor:fall";
constexpr std::string_view kStalagmite = "voxelmoor:stalagmite";
constexpr std::string_view kJumpBoostModifier = "effect.jump_boost";
// The single-precision 0.2 of hay and honey, widened.
constexpr double kSoftLanding = static_cast<double>(0.2f);

struct ExactFallSound {
  std::string_view block;
  std::string_view sound;
};

const std::array<ExactFallSound, 35> kExactFallSounds = {{
    {"voxelmoor:stone", "block.stone.fall"},
    {"voxelmoor:granite", "block.stone.fall"},
    {"voxelmoor:diorite", "block.stone.fall"},
    {"voxelmoor:andesite", "block.stone.fall"},
    {"voxelmoor:obsidian", "block.stone.fall"},
    {"voxelmoor:end_stone", "block.stone.fall"},
    {"voxelmoor:sandstone", "block.stone.fall"},
    {"voxelmoor:red_sandstone", "block.stone.fall"},
    {"voxelmoor:terracotta", "block.stone.fall"},
    {"voxelmoor:blackstone", "block.stone.fall"},
    {"voxelmoor:cobblestone", "block.stone.fall"},
    {"voxelmoor:stone_bricks", "block.stone.fall"},
    {"voxelmoor:dirt", "block.gravel.fall"},
    {"voxelmoor:coarse_dirt", "block.gravel.fall"},
    {"voxelmoor:farmland", "block.gravel.fall"},
    {"voxelmoor:podzol", "block.gravel.fall"},
    {"voxelmoor:gravel", "block.gravel.fall"},
    {"voxelmoor:grass_block", "block.grass.fall"},
    {"voxelmoor:mycelium", "block.grass.fall"},
    {"voxelmoor:dirt_path", "block.grass.fall"},
    {"voxelmoor:hay_block", "block.grass.fall"},
    {"voxelmoor:sand", "block.sand.fall"},
    {"voxelmoor:red_sand", "block.sand.fall"},
    {"voxelmoor:glass", "block.glass.fall"},
    {"voxelmoor:ice", "block.glass.fall"},
    {"voxelmoor:deepslate", "block.deepslate.fall"},
    {"voxelmoor:cobbled_deepslate", "block.deepslate.fall"},
    {"voxelmoor:crafting_table", "block.wood.fall"},
    {"voxelmoor:basalt", "block.basalt.fall"},
    {"voxelmoor:netherrack", "block.netherrack.fall"},
    {"voxelmoor:nether_bricks", "block.nether_bricks.fall"},
    {"voxelmoor:snow_block", "block.snow.fall"},
    {"voxelmoor:moss_block", "block.moss.fall"},
    {"voxelmoor:rooted_dirt", "block.rooted_dirt.fall"},
    {"voxelmoor:honey_block", "block.honey_block.fall"},
}};

// Wood types of the planks table.
constexpr std::uint8_t kCherry = 7;
constexpr std::uint8_t kBamboo = 9;
constexpr std::uint8_t kCrimson = 10;
constexpr std::uint8_t kWarped = 11;

bool property_is(const BlockState& state, std::string_view key, std::string_view value) {
  const auto it = state.properties.find(std::string(key));
  return it != state.properties.end() && it->second == value;
}

// The attribute's value, with the worn equipment's modifiers only when the world has damage data.
Result<double> fall_attribute(const PlayerDamageContext& context, const AttributeInstance& base,
                              const PlayerInventory& inventory, const ArmorCache& armor, EquipmentRules& items,
                              std::string_view attribute, double low, double high) {
  if (context.world_damage_data == nullptr) return base.value(low, high);
  const ActiveRegistries registries = armor.registries ? *armor.registries : ActiveRegistries();
  const AttributeInstance worn = LOAM_TRY(items.collect_attribute_modifiers(base, inventory, registries, attribute));
  return worn.value(low, high);
}

}  // namespace

std::optional<std::string> fall_sound_for_block(std::string_view block_id) {
  if (const std::optional<std::uint8_t> planks = wood::wood_type_from_planks(block_id)) {
    switch (*planks) {
      case kCherry: return "block.cherry_wood.fall";
      case kBamboo: return "block.bamboo_wood.fall";
      case kCrimson:
      case kWarped: return "block.nether_wood.fall";
      default: return "block.wood.fall";
    }
  }
  if (wood::wood_block_from_name(block_id)) {
    constexpr std::string_view kNamespace = "voxelmoor:";
    if (!block_id.starts_with(kNamespace)) return std::nullopt;
    std::string_view path = block_id.substr(kNamespace.size());
    if (path.starts_with("stripped_")) path.remove_prefix(9);
    if (path.starts_with("cherry_")) return "block.cherry_wood.fall";
    if (path.starts_with("bamboo_")) return "block.bamboo_wood.fall";
    if (path.starts_with("crimson_") || path.starts_with("warped_")) return "block.stem.fall";
    return "block.wood.fall";
  }
  if (ore::ore_kind_from_id(block_id)) {
    if (block_id.starts_with("voxelmoor:deepslate_")) return "block.deepslate.fall";
    if (block_traits::named_block(block_id) == NamedBlock::NetherQuartzOre) return "block.nether_ore.fall";
    if (block_traits::named_block(block_id) == NamedBlock::NetherGoldOre) return "block.nether_gold_ore.fall";
    return "block.stone.fall";
  }
  for (const ExactFallSound& entry : kExactFallSounds) {
    if (entry.block == block_id) return std::string(entry.sound);
  }
  return std::nullopt;
}

namespace fall {

LandingRule landing_rule(const BlockState* block) {
  const LandingRule plain{kFall, 0.0, 1.0, 1.0};
  if (block == nullptr || block->name.size() < 10) return plain;
  const std::string_view name = block->name;
  const BlockTraits traits = block_traits::classify(name);
  if (traits.is(NamedBlock::HayBlock) || traits.is(NamedBlock::HoneyBlock)) return {kFall, 0.0, 1.0, kSoftLanding};
  if (traits.is(NamedBlock::SlimeBlock) || traits.is(NamedBlock::PowderSnow)) return {kFall, 0.0, 1.0, 0.0};
  if (traits.is(NamedBlock::ShelfMushroom)) return {kFall, 0.0, 0.5, 1.0};
  if (traits.is(NamedBlock::StrawBed)) return plain;
  if (traits.game_namespace && traits.has(BlockFlag::Bed)) return {kFall, 0.0, 0.5, 1.0};
  if (traits.is(NamedBlock::PointedDripstone) && property_is(*block, "vertical_direction", "up") &&
      property_is(*block, "thickness", "tip")) {
    return {kStalagmite, 2.5, 1.0, 2.0};
  }
  return plain;
}

Result<FallDamageResult> apply_fall_damage(const PlayerDamageContext& context, double fall_distance,
                                           const BlockState* landing, Shared<PlayerInventory>& inventory,
                                           ArmorCache& armor, PlayerVitals& vitals, std::uint8_t game_mode,
                                           bool fall_damage_rule, HurtCooldown& cooldown, Lcg48Random& equipment_random,
                                           const ItemDamageRules* rules, EquipmentRules& items) {
  if (!(fall_distance > 0.0) || !(vitals.health > 0.0f) || game_mode == damage::kCreativeMode ||
      game_mode == damage::kSpectatorMode) {
    return FallDamageResult{};
  }
  if (context.world_damage_data != nullptr &&
      LOAM_TRY(fall_immunity::tag_contains(&context.world_damage_data->fall_damage_immune, "voxelmoor:player"))) {
    return FallDamageResult{};
  }
  const LandingRule rule = landing_rule(landing);
  const double safe = LOAM_TRY(fall_attribute(context, context.safe_fall_distance, *inventory, armor, items,
                                              "safe_fall_distance", -1024.0, 1024.0));
  const double multiplier = LOAM_TRY(fall_attribute(context, context.fall_damage_multiplier, *inventory, armor, items,
                                                    "fall_damage_multiplier", 0.0, 100.0));
  const double raw =
      rule.damage_factor * ((rule.distance_add + fall_distance * rule.distance_factor) + 1e-6 - safe) * multiplier;
  const std::int32_t damage = saturating_floor<std::int32_t>(raw);
  if (damage <= 0) return FallDamageResult{};

  FallDamageResult result{std::nullopt, std::string(rule.damage_type), damage};
  if (!fall_damage_rule &&
      LOAM_TRY(damage::damage_type_has_tag(context.world_damage_data, "voxelmoor:is_fall", rule.damage_type))) {
    return result;
  }
  result.hit =
      LOAM_TRY(damage::hurt(context, static_cast<float>(damage), rule.damage_type, PlayerInventory::make_mut(inventory),
                            armor, vitals, game_mode, cooldown, equipment_random, rules, items));
  return result;
}

void refresh_jump_boost_modifier(const PlayerDamageContext& context) {
  const ResourceId key{"voxelmoor", std::string(kJumpBoostModifier)};
  context.safe_fall_distance.remove_modifier(key);
  if (const EffectSlot& jump = context.effects.slot(EffectSlotId::JumpBoost); jump.effect) {
    context.safe_fall_distance.insert_modifier(
        AttributeModifier{key, static_cast<double>(jump.effect->amplifier) + 1.0, AttributeOperation::AddValue});
  }
}

}  // namespace fall
}  // namespace loam
