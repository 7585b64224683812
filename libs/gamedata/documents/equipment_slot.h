#pragma once

// The equipment slots in the game's order, shared by enchantment documents and item stacks.

#include <array>
#include <cstdint>
#include <string_view>

namespace loam {

// Codes are part of the interface: armour slot index i of the inventory (0 helmet .. 3 boots) is 5 - i.
enum class EquipmentSlot : std::uint8_t { Mainhand = 0, Offhand = 1, Feet = 2, Legs = 3, Chest = 4, Head = 5 };

inline constexpr std::array<std::string_view, 6> kEquipmentSlotNames = {"mainhand", "offhand", "feet",
                                                                        "legs",     "chest",   "head"};

inline std::string_view slot_name(EquipmentSlot slot) { return kEquipmentSlotNames[static_cast<std::uint8_t>(slot)]; }

}  // namespace loam
