#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/position.h"
#include "core/shared.h"
#include "persistence/nbt_tag.h"
#include "session/items/item_stack.h"

// The screen states of the player's inventory and the records they carry.
namespace loam {

inline constexpr std::size_t kChestSlots = 27;
inline constexpr std::size_t kDoubleChestSlots = 2 * kChestSlots;

struct ChestScreen {
  IVec3 position;
  friend bool operator==(const ChestScreen&, const ChestScreen&) = default;
};
struct DoubleChestScreen {
  IVec3 second_position;
  IVec3 position;
  friend bool operator==(const DoubleChestScreen&, const DoubleChestScreen&) = default;
};
struct InventoryOwnScreen {
  friend bool operator==(const InventoryOwnScreen&, const InventoryOwnScreen&) = default;
};
struct CraftingTableScreen {
  IVec3 position;
  friend bool operator==(const CraftingTableScreen&, const CraftingTableScreen&) = default;
};

// No screen, then the tags 0 (Chest) to 3 (CraftingTable) in order.
using InventoryScreen =
    std::variant<std::monostate, ChestScreen, DoubleChestScreen, InventoryOwnScreen, CraftingTableScreen>;

inline bool is_container_screen(const InventoryScreen& screen) {
  return std::holds_alternative<ChestScreen>(screen) || std::holds_alternative<DoubleChestScreen>(screen);
}
inline bool has_screen(const InventoryScreen& screen) { return !std::holds_alternative<std::monostate>(screen); }

// The chest slots attached while a chest screen is open; they stay attached after the screen closes
// until the game state hands them back to the chest blocks.
struct OpenContainer {
  std::vector<std::optional<ItemStack>> slots;
  std::optional<std::string> display_name;
  std::optional<IVec3> second_position;
  std::optional<Shared<NbtTag>> custom_name;
  IVec3 position;
};

struct DragPreviewEntry {
  std::optional<ItemStack> stack;
  std::uint8_t kind = 0;
  std::uint8_t index = 0;
  bool overflow = false;
};

// What a drag in progress would do if released now.
struct DragPreview {
  std::vector<DragPreviewEntry> entries;
  std::optional<ItemStack> remainder;
  bool spent = false;
};

}  // namespace loam
