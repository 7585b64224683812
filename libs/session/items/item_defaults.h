#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "gamedata/documents/equipment_slot.h"

// What the system knows of an item without any registry: pure functions of the full id text.
namespace loam {

// Built-in equipment properties of wearable items.
struct EquippablePrototype {
  std::uint32_t max_stack_size = 1;
  EquipmentSlot slot = EquipmentSlot::Mainhand;
  std::optional<std::uint32_t> max_damage;

  friend bool operator==(const EquippablePrototype&, const EquippablePrototype&) = default;
};

namespace item_defaults {

// 1, 16 or 64 for a recognised item; none makes the item unrecognised.
std::optional<std::uint32_t> default_max_stack_size(std::string_view id);
std::optional<std::uint32_t> default_max_damage(std::string_view id);
// The same for a caller that has already looked up the item's default maximum stack size.
std::optional<std::uint32_t> default_max_damage(std::string_view id,
                                                std::optional<std::uint32_t> default_max_stack_size);
std::optional<EquippablePrototype> special_equippable(std::string_view id);

}  // namespace item_defaults
}  // namespace loam
