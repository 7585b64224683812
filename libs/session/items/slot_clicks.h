#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "session/items/item_stack.h"

// The click rule on one slot and the carried stack, and moving a stack into a list of slots.
namespace loam {

// The address kinds of a slot; 6 and 7 only arrive as click inputs and address no slot.
enum class ItemSlotKind : std::uint8_t {
  Main = 0,
  CraftingGrid = 1,
  CraftingResult = 2,
  Armor = 3,
  Offhand = 4,
  Container = 5,
  OutsideWindow = 6,
  NoSlot = 7,
};

inline constexpr std::uint32_t kArmorSlotMaxCount = 1;
inline constexpr std::uint32_t kSlotMaxCount = 99;

struct SlotPolicy {
  std::uint32_t max_count = kSlotMaxCount;
  bool can_take = true;
  bool can_place = true;
  bool allow_partial_take = true;
};

struct DragNothing {
  friend bool operator==(const DragNothing&, const DragNothing&) = default;
};
struct DragClickReleaseSlot {
  friend bool operator==(const DragClickReleaseSlot&, const DragClickReleaseSlot&) = default;
};
struct DragClickSlot {
  ItemSlotKind kind = ItemSlotKind::Main;
  std::uint8_t index = 0;
  friend bool operator==(const DragClickSlot&, const DragClickSlot&) = default;
};
struct DragDistributed {
  bool grid = false;
  friend bool operator==(const DragDistributed&, const DragDistributed&) = default;
};
using DragOutcome = std::variant<DragNothing, DragClickReleaseSlot, DragClickSlot, DragDistributed>;

namespace inventory {

// Edits both in place; true when anything moved.
bool apply_slot_click(std::optional<ItemStack>& slot, std::optional<ItemStack>& carried, std::uint8_t button,
                      const SlotPolicy& policy);
// Merges into the listed slots, then fills the first empty listed one; `stack` keeps the rest.
bool move_into_slots(std::span<std::optional<ItemStack>> slots, std::span<const std::size_t> destinations,
                     ItemStack& stack);

// Each dragged slot's share of `count` items with the primary button.
std::uint32_t drag_share(std::int64_t count, std::size_t slots);

}  // namespace inventory

}  // namespace loam
