#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "persistence/nbt_tag.h"
#include "resources/resource_id.h"
#include "session/items/item_stack.h"

// What a stack gives when it is eaten or drunk: the food, consumable and potion components, the
// built-in foods and potions, and the potion tint. Only a fixed set of effects, potions and foods is
// understood; everything else reads as invalid rather than being approximated.
namespace loam {

enum class EffectId : std::uint8_t {
  Hunger = 0,
  Poison = 1,
  NightVision = 2,
  FireResistance = 3,
  WaterBreathing = 4,
  Regeneration = 5,
  JumpBoost = 6,
  SlowFalling = 7,
  Speed = 8,
  Slowness = 9,
  Resistance = 10,
  Levitation = 11,
  DolphinsGrace = 12,
  ConduitPower = 13,
  BreathOfTheNautilus = 14,
};

struct EffectInstance {
  std::int32_t duration = 0;  // ticks; -1 is infinite
  std::uint8_t amplifier = 0;
  EffectId effect = EffectId::Hunger;
  std::uint8_t ambient = 0;
  std::uint8_t show_particles = 1;
  std::uint8_t show_icon = 1;

  friend bool operator==(const EffectInstance&, const EffectInstance&) = default;
};

struct ApplyEffects {
  std::vector<EffectInstance> effects;
  float probability = 1.0f;

  friend bool operator==(const ApplyEffects&, const ApplyEffects&) = default;
};
struct RemoveEffects {
  std::vector<EffectId> effects;

  friend bool operator==(const RemoveEffects&, const RemoveEffects&) = default;
};
struct ClearAllEffects {
  friend bool operator==(const ClearAllEffects&, const ClearAllEffects&) = default;
};
using ConsumeEffect = std::variant<ApplyEffects, RemoveEffects, ClearAllEffects>;

// The sound of a consumable; a drink also marks one without food: no nutrition is applied.
enum class ConsumableSound : std::uint8_t { Eat = 0, HoneyDrink = 1, Drink = 2 };

struct ConsumableSummary {
  std::int32_t nutrition = 0;
  float saturation = 0.0f;
  std::int32_t consume_ticks = 32;
  ConsumableSound sound_kind = ConsumableSound::Eat;
  std::uint8_t can_always_eat = 0;
  std::uint8_t has_consume_particles = 1;

  friend bool operator==(const ConsumableSummary&, const ConsumableSummary&) = default;
};

struct FoodProperties {
  std::int32_t nutrition = 0;
  float saturation = 0.0f;
  bool can_always_eat = false;

  friend bool operator==(const FoodProperties&, const FoodProperties&) = default;
};

struct ConsumableProperties {
  std::vector<ConsumeEffect> effects;  // filled only when asked
  std::int32_t consume_ticks = 32;
  bool has_consume_particles = true;

  friend bool operator==(const ConsumableProperties&, const ConsumableProperties&) = default;
};

struct ConsumableCheck {
  bool valid = false;
  std::int32_t consume_ticks = 0;
};

struct PotionContents {
  std::vector<EffectInstance> custom_effects;
  std::optional<ResourceId> potion;  // always a known potion
  std::optional<std::int32_t> custom_color;
  std::optional<TarnString> custom_name;

  friend bool operator==(const PotionContents&, const PotionContents&) = default;
};

namespace items {

std::optional<ConsumableSummary> consumable_of_stack(const ItemStack& stack);
std::optional<ConsumableSummary> food_defaults(std::string_view id);

std::optional<FoodProperties> read_food(const NbtTag& value);
std::optional<ConsumableProperties> read_consumable(const NbtTag& value, bool keep_effects);
ConsumableCheck consumable_valid(const NbtTag& value);

std::optional<EffectId> read_effect_id(std::u16string_view text);
// Whether `value` is a String naming a known effect; its id is appended to `list` when `append`.
bool push_effect_id(const NbtTag& value, std::vector<EffectId>& list, bool append);
std::optional<EffectInstance> read_effect_instance(const NbtTag& value);

std::optional<ResourceId> read_potion_id(std::string_view text);
// None for a potion whose effects are not known (strength).
std::optional<std::vector<EffectInstance>> potion_base_effects(const std::optional<ResourceId>& potion);

// The components' potion contents; none when absent or invalid.
std::optional<PotionContents> read_potion_contents(const NbtTag& components);
// Base and custom effects with the duration scale applied; empty without potion contents, none when
// they cannot be worked out.
std::optional<std::vector<EffectInstance>> potion_effects_of_stack(const NbtTag& components);
// 0xRRGGBB, or none.
std::optional<std::uint32_t> potion_tint_color(const NbtTag& components);
std::optional<TarnString> potion_name(const NbtTag& potion_contents);
bool is_plain_water_potion(const NbtTag& components);
bool potion_contents_valid(const NbtTag& components);
bool potion_contents_eq(const NbtTag& a, const NbtTag& b);

std::optional<ItemStack> read_use_remainder(const NbtTag& value);

}  // namespace items
}  // namespace loam
