#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "persistence/nbt_tag.h"
#include "session/items/custom_tool.h"
#include "session/items/item_defaults.h"

namespace loam {

struct AttackCooldown;

inline constexpr std::uint32_t kMaxStackSizeLimit = 99;
inline constexpr std::int32_t kMaxSavedCount = 99;

// The durability bar of a damaged stack; blue is always 0.
struct DurabilityBar {
  std::uint32_t width = 0;  // 0 to 13 pixels
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  friend bool operator==(const DurabilityBar&, const DurabilityBar&) = default;
};

// One stack of items. `components` is always a Compound holding the component patch; the stack is
// resolved exactly when `max_stack_size` is present. Unresolved stacks keep their data unchanged and
// never merge. Copies are deep.
struct ItemStack {
  std::string id;
  NbtTag components;
  std::optional<std::uint32_t> max_stack_size;
  std::int32_t count = 1;

  // A resolved stack: the maximum must be 1..99, the count at least 1 (a count above the maximum is
  // kept), the id not empty and the components a Compound.
  static std::optional<ItemStack> make(std::string id, std::int32_t count, std::uint32_t max_stack_size,
                                       NbtTag components);
  // An unresolved stack; the count must be 1..99.
  static std::optional<ItemStack> new_unresolved(std::string id, std::int32_t count, NbtTag components);
  // A deep copy with another count of at least 1.
  std::optional<ItemStack> with_count(std::int32_t count) const;
  ItemStack clone() const { return *this; }

  bool resolved() const { return max_stack_size.has_value(); }
  // Whether the two stacks may merge into one; never fails.
  bool can_stack_with(const ItemStack& other) const;

  std::optional<DurabilityBar> durability_info() const;
  bool shows_enchantment_glint() const;
  // False for no stack.
  static bool piercing_weapon(const ItemStack* stack);
  std::optional<EquipmentSlot> equippable_slot() const;
  bool fits_equipment_slot(EquipmentSlot wanted) const;

  // The stored maximum confirmed by a fresh check of the id and patch.
  bool max_confirmed_by_prototype() const;
  bool prototype_disagrees() const;
  bool patch_disagrees() const;
  // Armour slot index 0 (head) to 3 (feet).
  bool refused_by_armour_slot(std::uint8_t armour_index) const;
  bool is_plain_undamaged() const;
  // Whether the attack charge is high enough for the main-hand stack (null: no stack).
  static bool minimum_attack_charge(const AttackCooldown& cooldown, const ItemStack* stack);
  // A compass whose only tracker entry is replaced by the encoding of `tracker`.
  std::optional<ItemStack> with_lodestone_tracker(const LodestoneTracker& tracker) const;

  friend bool operator==(const ItemStack&, const ItemStack&) = default;

  // HUD, containers and overlay.
  // A stack to picture an item id with a count (ghost recipes, display cells): resolved with the item
  // defaults' maximum when they know one, unresolved otherwise; none when neither accepts the count.
  static std::optional<ItemStack> for_display(std::string_view id, std::int32_t count);
};

namespace items {

// Content equality of component values: Float and Double by their bits (any two NaNs equal),
// compounds without regard to order, everything else as `nbt_eq`.
bool components_value_eq(const NbtTag& x, const NbtTag& y);
// Order-free equality of two Compounds over the last entry of each name, optionally leaving out
// "voxelmoor:max_stack_size"; allocates nothing.
bool compound_eq(const NbtTag& x, const NbtTag& y, bool ignore_max_stack_size);
// True when the patch has no "voxelmoor:max_stack_size" entry or it reads as a non-negative number
// equal to `max`.
bool max_entry_equals(const NbtTag& components, std::uint32_t max);
// Whether the patch's "voxelmoor:max_stack_size" entry, if any, agrees with the resolved maximum.
bool max_stack_size_agrees(const ItemStack& stack);

}  // namespace items

}  // namespace loam
