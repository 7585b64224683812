#pragma once

#include <array>
#include <cstddef>

#include "session/items/inventory.h"

// Shift-clicks, number-key swaps, drops over a slot and pick-block: the PlayerInventory members live
// in quick_move.cpp; these are the destination orders they share with crafting.
namespace loam::inventory {

// Main slots 8 down to 0, then 35 down to 9: where stacks coming from outside the player go.
inline constexpr std::array<std::size_t, kMainSlots> kHotbarFirstReversed = [] {
  std::array<std::size_t, kMainSlots> order{};
  std::size_t n = 0;
  for (std::size_t i = kHotbarSlots; i-- > 0;) order[n++] = i;
  for (std::size_t i = kMainSlots; i-- > kHotbarSlots;) order[n++] = i;
  return order;
}();

// Main slots 9 to 35, then 0 to 8.
inline constexpr std::array<std::size_t, kMainSlots> kStorageFirst = [] {
  std::array<std::size_t, kMainSlots> order{};
  std::size_t n = 0;
  for (std::size_t i = kHotbarSlots; i < kMainSlots; ++i) order[n++] = i;
  for (std::size_t i = 0; i < kHotbarSlots; ++i) order[n++] = i;
  return order;
}();

}  // namespace loam::inventory
