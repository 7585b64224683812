#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "persistence/nbt_tag.h"
#include "resources/resource_id.h"
#include "session/items/item_defaults.h"
#include "session/items/item_stack.h"

// Readers of single component values, and a few values built once that sit with the item code.
namespace loam {

struct ItemEnchantment {
  ResourceId id;
  std::uint32_t level = 0;  // 1 to 255

  friend bool operator==(const ItemEnchantment&, const ItemEnchantment&) = default;
};

// The decoded "voxelmoor:attack_range" component.
struct AttackRange {
  float min_reach = 0.0f;
  float max_reach = 3.0f;
  float min_creative_reach = 0.0f;
  float max_creative_reach = 5.0f;
  float hitbox_margin = 0.3f;
  float mob_factor = 1.0f;

  friend bool operator==(const AttackRange&, const AttackRange&) = default;
};

// The animation a hand's swing plays. `NoInteract` is no animation of an item: it marks the hands'
// interact animations as not set.
enum class SwingAnimation : std::uint8_t { None = 0, Whack = 1, Stab = 2, NoInteract = 255 };

// A hand animation: its length in ticks and its type.
struct AttackAnimation {
  std::int32_t duration = 6;
  SwingAnimation type = SwingAnimation::Whack;

  friend bool operator==(const AttackAnimation&, const AttackAnimation&) = default;
};

namespace equipment_slot {

// A String naming a slot: mainhand, offhand, feet, legs, chest or head.
std::optional<EquipmentSlot> parse(const NbtTag& value);

}  // namespace equipment_slot

namespace enchantments {

// The stack's "voxelmoor:enchantments" in stored order; the first bad entry is the error.
Result<std::vector<ItemEnchantment>> read_item_enchantments(const ItemStack& stack);

}  // namespace enchantments

namespace attack_range {

// None when the component is refused.
std::optional<AttackRange> parse(const NbtTag& value);

}  // namespace attack_range

namespace items {

// A String whose text names the player entity type ("player" alone does too).
bool is_player_entity_id(const NbtTag& value);
bool has_numeric_dyed_color(const NbtCompound& patch);
std::size_t count_dyed_color_entries(const NbtCompound& patch);

// The acceptance test of a "voxelmoor:damage_resistant" value; it needs no damage-type data.
bool damage_resistant_valid(const NbtTag& value);
// None when the value is unreadable.
std::optional<AttackAnimation> read_attack_animation(const NbtTag& value);
// The sound id of a break-sound value in full form, or none.
std::optional<std::string> item_break_sound(const NbtTag& value);

// Whether breaking may go on at `position` with `held`: breaking must be active (and not idle) and
// neither the position nor the held stack may have changed since it began; `recorded` is none and
// `held` null for an empty hand. Asked every tick of breaking, so the held stack is not copied.
bool breaking_target_unchanged(bool active, IVec3 recorded_position, IVec3 position,
                               const std::optional<ItemStack>& recorded, const ItemStack* held);

inline constexpr std::size_t kOrientationTableEntries = 257;
// asin(j / 256) for j = 0..256, built on first use.
const std::array<double, kOrientationTableEntries>& asin_table();
// The cosine of each entry of `asin_table`.
const std::array<double, kOrientationTableEntries>& asin_cos_table();
// "voxelmoor:prevents_nearby_leaf_decay", parsed once.
const ResourceId& prevents_nearby_leaf_decay_tag();

}  // namespace items

}  // namespace loam
