#pragma once

// Where the slots of an open container screen lie in GUI pixels and which one the cursor is over.
// Everything follows from the window size, the GUI settings, the cursor and the screen mode; slot
// addresses are the inventory's own kind and index bytes, so a hit goes to the game unchanged.

#include <cstdint>
#include <optional>
#include <utility>

#include "gui/settings.h"
#include "platform/key_code.h"
#include "session/items/inventory_screens.h"
#include "session/items/slot_clicks.h"

namespace loam {

struct GameGui;

inline constexpr std::uint8_t kNoHitKind = 255;

struct ContainerHit {
  std::uint8_t kind = kNoHitKind;
  std::uint8_t index = 0;

  bool none() const { return kind == kNoHitKind; }
  friend bool operator==(const ContainerHit&, const ContainerHit&) = default;
};

struct PanelPlacement {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t height = 0;  // the layout height
  bool hidden = false;      // covered by the recipe book
};

namespace container_layout {

// Relative to the panel's top-left corner: the top-left of the slot's 16 by 16 item cell.
struct SlotPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const SlotPosition&, const SlotPosition&) = default;
};

inline constexpr std::int32_t kNoScreen = -1;
inline constexpr std::int32_t kChest = 0;
inline constexpr std::int32_t kLargeChest = 1;
inline constexpr std::int32_t kInventory = 2;
inline constexpr std::int32_t kCraftingTable = 3;
inline constexpr std::int32_t kPanelWidth = 176;
inline constexpr std::int32_t kCell = 16;

std::int32_t screen_mode(const InventoryScreen& screen);
// Layout heights 168, 222, 166, 166; 0 without a screen.
std::int32_t panel_height(std::int32_t mode);
// None without a screen.
std::optional<PanelPlacement> panel_placement(std::int32_t mode, std::uint32_t gui_width, std::uint32_t gui_height,
                                              bool recipe_book_open);
std::optional<SlotPosition> slot_position(ItemSlotKind kind, std::uint8_t index, std::int32_t mode);
// The first slot, in the fixed test order, whose cell holds the GUI cursor.
ContainerHit hit_at(std::int32_t mode, std::uint32_t gui_width, std::uint32_t gui_height, bool recipe_book_open,
                    std::int32_t cursor_x, std::int32_t cursor_y);
// Kinds 2 and 4 have one slot each, so their index byte does not count.
bool same_slot(ContainerHit a, ContainerHit b);
// The hovered slot as it takes part in comparisons: the index is 0 for kinds 2 and 4.
ContainerHit normalised(ContainerHit hit);

}  // namespace container_layout

// The slot a number key or the offhand key swaps the hovered stack with.
std::optional<std::pair<ItemSlotKind, std::uint8_t>> hotbar_key_slot(platform::KeyCode key);

struct ContainerScreen {
  // Nothing while no screen is open, the window has a zero side or the recipe book hides the panel.
  static ContainerHit hit_test(const GameGui& gui);
};

}  // namespace loam
