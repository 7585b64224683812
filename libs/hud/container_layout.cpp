/*
 * Works out where the slots of the four container screens lie and which one the cursor is over.
 * screen_mode gives the mode number that the rest depends on; hit_at adds the panel's corner from
 * panel_placement to the cell offsets from slot_position and tests the cursor against each cell.
 * ContainerScreen::hit_test supplies the values from GameGui, and update_hovered_slot stores the
 * hit and reports only changes. The layout functions keep no state, so the same arguments give the
 * same answer.
 */
#include "hud/container_layout.h"

#include "hud/game_gui.h"
#include "hud/key_bindings.h"

namespace loam {
namespace container_layout {
namespace {

// With cells of 16 pixels this leaves gaps of 2 between neighbours, and a cursor in a gap hits no
// slot.
constexpr std::int32_t kPitch = 18;
// The book needs this much GUI width beside an inventory panel; below it the book covers the screen.
constexpr std::uint32_t kBookBesidePanel = 379;

bool is_chest(std::int32_t mode) { return mode == kChest || mode == kLargeChest; }

// How far the player's own rows sit below their place in the 166-high screens.
std::int32_t player_rows_shift(std::int32_t mode) {
  if (mode == kChest) return 1;
  // The large chest has three more rows than the small one, so this is the small chest's 1 plus 3
  // * 18 = 54.
  if (mode == kLargeChest) return 55;
  return 0;
}

}  // namespace

// Relies on the order of the variant's alternatives: index 0 is no screen and gives -1, and the
// next four have to match kChest to kCraftingTable. An alternative inserted among them would shift
// the modes.
std::int32_t screen_mode(const InventoryScreen& screen) { return static_cast<std::int32_t>(screen.index()) - 1; }

std::int32_t panel_height(std::int32_t mode) {
  switch (mode) {
    case kChest: return 168;
    case kLargeChest: return 222;
    case kInventory:
    case kCraftingTable: return 166;
    default: return 0;
  }
}

std::optional<PanelPlacement> panel_placement(std::int32_t mode, std::uint32_t gui_width, std::uint32_t gui_height,
                                              bool recipe_book_open) {
  if (mode < kChest || mode > kCraftingTable) return std::nullopt;
  PanelPlacement placement;
  placement.height = panel_height(mode);
  // Signed 64-bit values keep the subtraction from wrapping when the GUI is narrower than the
  // panel: a width of 100 gives a left edge of -38.
  const std::int64_t sw = gui_width;
  const std::int64_t sh = gui_height;
  placement.left = static_cast<std::int32_t>((sw - kPanelWidth) / 2);
  placement.top = static_cast<std::int32_t>((sh - placement.height) / 2);
  if (!is_chest(mode) && recipe_book_open) {
    if (gui_width >= kBookBesidePanel) {
      // Moves the panel right to make room for the book: at width 480 the left edge is 177 + 52 =
      // 229 instead of 152.
      placement.left = static_cast<std::int32_t>(177 + (sw - 376) / 2);
    } else {
      // The corner keeps its centred values, so a caller has to check this flag before using them,
      // as hit_at does.
      placement.hidden = true;
    }
  }
  return placement;
}

std::optional<SlotPosition> slot_position(ItemSlotKind kind, std::uint8_t index, std::int32_t mode) {
  const std::int32_t i = index;
  switch (kind) {
    case ItemSlotKind::Main: {
      if (mode < kChest || mode > kCraftingTable || i >= 36) return std::nullopt;
      const std::int32_t shift = player_rows_shift(mode);
      // Indexes 0 to 8 are the bottom row, and 9 to 35 fill the three rows above it. Index 20 in
      // the inventory is column 2 of the middle row, at x 44 and y 102.
      if (i < 9) return SlotPosition{8 + kPitch * i, 142 + shift};
      return SlotPosition{8 + kPitch * ((i - 9) % 9), 84 + kPitch * ((i - 9) / 9) + shift};
    }
    case ItemSlotKind::CraftingGrid:
      if (mode == kInventory && i < 4) return SlotPosition{i % 2 == 0 ? 98 : 116, 18 + kPitch * (i / 2)};
      // Row by row, three to a row: index 5 is at x 66 and y 35.
      if (mode == kCraftingTable && i < 9) return SlotPosition{30 + kPitch * (i % 3), 17 + kPitch * (i / 3)};
      return std::nullopt;
    // The index is not looked at for this kind or for the offhand, which is why normalised clears
    // it for both.
    case ItemSlotKind::CraftingResult:
      if (mode == kInventory) return SlotPosition{154, 28};
      if (mode == kCraftingTable) return SlotPosition{124, 35};
      return std::nullopt;
    case ItemSlotKind::Armor:
      if (mode == kInventory && i < 4) return SlotPosition{8, 8 + kPitch * i};
      return std::nullopt;
    case ItemSlotKind::Offhand:
      if (mode == kInventory) return SlotPosition{77, 62};
      return std::nullopt;
    case ItemSlotKind::Container: {
      // Modes without a chest have 0 container slots, so no index passes the test below.
      const std::int32_t slots = mode == kChest ? 27 : mode == kLargeChest ? 54 : 0;
      if (i >= slots) return std::nullopt;
      return SlotPosition{8 + kPitch * (i % 9), 18 + kPitch * (i / 9)};
    }
    default: return std::nullopt;
  }
}

ContainerHit hit_at(std::int32_t mode, std::uint32_t gui_width, std::uint32_t gui_height, bool recipe_book_open,
                    std::int32_t cursor_x, std::int32_t cursor_y) {
  const auto placement = panel_placement(mode, gui_width, gui_height, recipe_book_open);
  if (!placement || placement->hidden) return {};
  const std::int64_t cx = cursor_x;
  const std::int64_t cy = cursor_y;
  const auto test = [&](ItemSlotKind kind, std::size_t count) -> std::optional<ContainerHit> {
    for (std::size_t i = 0; i < count; ++i) {
      const auto position = slot_position(kind, static_cast<std::uint8_t>(i), mode);
      if (!position) continue;
      const std::int64_t x = std::int64_t{placement->left} + position->x;
      const std::int64_t y = std::int64_t{placement->top} + position->y;
      // The right and bottom edges are exclusive: a cell at x 8 covers 8 to 23.
      if (x <= cx && cx < x + kCell && y <= cy && cy < y + kCell) {
        return ContainerHit{static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(i)};
      }
    }
    return std::nullopt;
  };
  // Each count is the largest that any mode has. slot_position returns nothing for the slots this
  // mode lacks, and the test skips those.
  for (const auto& [kind, count] :
       {std::pair{ItemSlotKind::Main, std::size_t{36}}, std::pair{ItemSlotKind::CraftingGrid, std::size_t{9}},
        std::pair{ItemSlotKind::CraftingResult, std::size_t{1}}, std::pair{ItemSlotKind::Armor, std::size_t{4}},
        std::pair{ItemSlotKind::Offhand, std::size_t{1}}, std::pair{ItemSlotKind::Container, std::size_t{54}}}) {
    if (const auto hit = test(kind, count)) return *hit;
  }
  return {};
}

bool same_slot(ContainerHit a, ContainerHit b) { return normalised(a) == normalised(b); }

// Misses all become the default hit, so a leftover index cannot make two of them differ.
ContainerHit normalised(ContainerHit hit) {
  if (hit.none()) return {};
  if (hit.kind == static_cast<std::uint8_t>(ItemSlotKind::CraftingResult) ||
      hit.kind == static_cast<std::uint8_t>(ItemSlotKind::Offhand)) {
    hit.index = 0;
  }
  return hit;
}

}  // namespace container_layout

std::optional<std::pair<ItemSlotKind, std::uint8_t>> hotbar_key_slot(platform::KeyCode key) {
  if (const std::optional<std::uint8_t> slot = hotbar_slot_for_key(key)) return std::pair{ItemSlotKind::Main, *slot};
  if (key_binding(key) == KeyBinding::SwapOffhand) return std::pair{ItemSlotKind::Offhand, std::uint8_t{0}};
  return std::nullopt;
}

ContainerHit ContainerScreen::hit_test(const GameGui& gui) {
  const std::int32_t mode = container_layout::screen_mode(gui.screen_state);
  if (mode == container_layout::kNoScreen || gui.window_width == 0 || gui.window_height == 0) return {};
  const auto [sw, sh] = gui.scaled_size();
  return container_layout::hit_at(mode, sw, sh, gui.recipe_book.open, gui.gui_cursor_x, gui.gui_cursor_y);
}

std::optional<ContainerHit> GameGui::update_hovered_slot() {
  // The hover stays frozen while the latch has this value, which sync_death_screen sets when it
  // starts a new death screen.
  if (hover_latch == kNoSlotDrag) return std::nullopt;
  const ContainerHit hit = ContainerScreen::hit_test(*this);
  // An empty optional means no change. A returned hit can itself be none, which tells the caller
  // that the cursor left the slots.
  if (container_layout::same_slot(hit, hovered_slot)) return std::nullopt;
  hovered_slot = hit;
  return hit;
}

}  // namespace loam
