/*
 * Checks the geometry of the container screens, from the panel origin through the slot offsets to
 * the slot under the cursor, and then the hotbar keys and the memory of the hovered slot. The
 * placement and slot tests call container_layout directly with a mode. The hit tests go through
 * gui_at, which makes a GameGui from a window size and a cursor, so their coordinates are a panel
 * origin plus a slot offset. A changed offset therefore shows up in SlotPositions and in HitTest.
 */
#include "hud/container_layout.h"

#include <gtest/gtest.h>

#include "hud/game_gui.h"

namespace loam {
namespace {

using container_layout::kChest;
using container_layout::kInventory;
using container_layout::kLargeChest;

// The size is in window pixels, but x and y are GUI pixels written straight into the cursor
// fields, so no scale is applied to them. A 1280 by 720 window has scale 3 and a GUI of 427 by
// 240.
GameGui gui_at(std::uint32_t width, std::uint32_t height, InventoryScreen screen, std::int32_t x, std::int32_t y) {
  GameGui gui = GameGui::make(Shared<GuiAssets>::make(), SoundSettings{}, std::nullopt);
  gui.resize(width, height);
  gui.screen_state = screen;
  gui.gui_cursor_x = x;
  gui.gui_cursor_y = y;
  return gui;
}

TEST(ContainerLayout, PanelPlacement) {
  // The results fit a panel 176 wide and 166 high, centred with the half pixel dropped: (427 -
  // 176) / 2 gives 125 and (240 - 166) / 2 gives 37.
  const auto inventory = container_layout::panel_placement(kInventory, 427, 240, false);
  EXPECT_EQ(inventory->left, 125);
  EXPECT_EQ(inventory->top, 37);
  // An open recipe book pushes the inventory 77 pixels to the right, and at a width of 378 it
  // hides the panel. The chest stays visible at that width.
  EXPECT_EQ(container_layout::panel_placement(kInventory, 427, 240, true)->left, 202);
  EXPECT_TRUE(container_layout::panel_placement(kInventory, 378, 240, true)->hidden);
  EXPECT_FALSE(container_layout::panel_placement(kChest, 378, 240, true)->hidden);
  EXPECT_EQ(container_layout::panel_placement(kLargeChest, 427, 240, false)->top, 9);
  // A screen narrower than the panel gives a negative origin, (100 - 176) / 2 = -38, with no clamp
  // to 0.
  EXPECT_EQ(container_layout::panel_placement(kChest, 100, 100, false)->left, -38);
  EXPECT_FALSE(container_layout::panel_placement(-1, 427, 240, false));

  VideoSettings unicode;
  unicode.force_unicode_font = true;
  // Forcing the Unicode font raises the scale for this window from 3 to 4, hence 1280 / 4 by 720 /
  // 4.
  EXPECT_EQ(game_ui::scaled_gui_size(1280, 720, unicode), (std::pair<std::uint32_t, std::uint32_t>{320, 180}));
}

TEST(ContainerLayout, SlotPositions) {
  struct Case {
    ItemSlotKind kind;
    std::uint8_t index;
    std::int32_t mode;
    // Empty where the mode has no such slot.
    std::optional<container_layout::SlotPosition> position;
  };
  using P = container_layout::SlotPosition;
  // Main 0 to 8 form the hotbar, and the rest follow in rows of nine, 18 pixels apart. Index 35 is
  // 26 past index 9, so column 8 and row 2: 8 + 8 * 18 = 152 and 84 + 2 * 18 = 120. The crafting
  // grid is two wide in the inventory and three wide in mode 3.
  for (const Case& c : {Case{ItemSlotKind::Main, 0, kInventory, P{8, 142}},
                        Case{ItemSlotKind::Main, 9, kInventory, P{8, 84}},
                        Case{ItemSlotKind::Main, 35, kInventory, P{152, 120}},
                        Case{ItemSlotKind::Main, 36, kInventory, std::nullopt},
                        Case{ItemSlotKind::Main, 8, kChest, P{152, 143}},
                        Case{ItemSlotKind::Main, 9, kLargeChest, P{8, 139}},
                        Case{ItemSlotKind::Main, 27, kLargeChest, P{8, 175}},
                        Case{ItemSlotKind::Main, 0, kLargeChest, P{8, 197}},
                        Case{ItemSlotKind::CraftingGrid, 3, kInventory, P{116, 36}},
                        Case{ItemSlotKind::CraftingGrid, 4, kInventory, std::nullopt},
                        Case{ItemSlotKind::CraftingGrid, 8, 3, P{66, 53}},
                        Case{ItemSlotKind::CraftingResult, 0, 3, P{124, 35}},
                        Case{ItemSlotKind::CraftingResult, 0, kChest, std::nullopt},
                        Case{ItemSlotKind::Armor, 3, kInventory, P{8, 62}},
                        Case{ItemSlotKind::Armor, 0, kChest, std::nullopt},
                        Case{ItemSlotKind::Offhand, 0, kInventory, P{77, 62}},
                        Case{ItemSlotKind::Offhand, 0, kChest, std::nullopt},
                        Case{ItemSlotKind::Container, 26, kChest, P{152, 54}},
                        Case{ItemSlotKind::Container, 27, kChest, std::nullopt},
                        Case{ItemSlotKind::Container, 53, kLargeChest, P{152, 108}},
                        Case{ItemSlotKind::Container, 0, kInventory, std::nullopt}}) {
    // The casts in the message matter: a std::uint8_t would print as a character.
    EXPECT_EQ(container_layout::slot_position(c.kind, c.index, c.mode), c.position)
        << int(c.kind) << " " << int(c.index) << " mode " << c.mode;
  }
}

TEST(ContainerLayout, HitTest) {
  // Inventory at (125, 37) on 1280 x 720: the hotbar cells start at (133, 179), 18 apart.
  EXPECT_EQ(ContainerScreen::hit_test(gui_at(1280, 720, InventoryOwnScreen{}, 133, 179)), (ContainerHit{0, 0}));
  // 148 is 15 past the cell's left edge and still hits; 149 is 16 past it and misses, so a cell is
  // 16 wide with a gap of 2.
  EXPECT_EQ(ContainerScreen::hit_test(gui_at(1280, 720, InventoryOwnScreen{}, 148, 194)), (ContainerHit{0, 0}));
  EXPECT_TRUE(ContainerScreen::hit_test(gui_at(1280, 720, InventoryOwnScreen{}, 149, 179)).none());  // the gap
  EXPECT_TRUE(ContainerScreen::hit_test(gui_at(1280, 720, InventoryOwnScreen{}, 150, 179)).none());
  EXPECT_EQ(ContainerScreen::hit_test(gui_at(1280, 720, InventoryOwnScreen{}, 151, 179)), (ContainerHit{0, 1}));
  EXPECT_EQ(ContainerScreen::hit_test(gui_at(1280, 720, InventoryOwnScreen{}, 125 + 154, 37 + 28)),
            (ContainerHit{2, 0}));
  EXPECT_TRUE(ContainerScreen::hit_test(gui_at(1280, 720, std::monostate{}, 133, 179)).none());
  EXPECT_TRUE(ContainerScreen::hit_test(gui_at(0, 720, InventoryOwnScreen{}, 133, 179)).none());
  // The chest panel is one pixel taller, so its hotbar lands on the same GUI row; the armour's place is empty.
  EXPECT_EQ(ContainerScreen::hit_test(gui_at(1280, 720, ChestScreen{}, 133, 179)), (ContainerHit{0, 0}));
  EXPECT_TRUE(ContainerScreen::hit_test(gui_at(1280, 720, ChestScreen{}, 125 + 8, 36 + 8)).none());
  EXPECT_EQ(ContainerScreen::hit_test(gui_at(1280, 720, ChestScreen{}, 125 + 8, 36 + 18)), (ContainerHit{5, 0}));

  GameGui covered = gui_at(1134, 720, InventoryOwnScreen{}, 1, 1);  // 378 GUI pixels wide
  covered.recipe_book.open = true;
  // Steps of 3 are smaller than a 16 pixel cell, so no cell could slip between the sampled points.
  for (std::int32_t y = 0; y < 240; y += 3) {
    for (std::int32_t x = 0; x < 378; x += 3) {
      covered.gui_cursor_x = x;
      covered.gui_cursor_y = y;
      ASSERT_TRUE(ContainerScreen::hit_test(covered).none()) << x << "," << y;
    }
  }
  // The chest stays centred beside the open book, at (378 - 176) / 2 = 101.
  GameGui chest = gui_at(1134, 720, ChestScreen{}, 101 + 8, 36 + 18);
  chest.recipe_book.open = true;
  EXPECT_EQ(ContainerScreen::hit_test(chest), (ContainerHit{5, 0}));
}

TEST(ContainerLayout, KeysAndHoverMemory) {
  EXPECT_EQ(hotbar_key_slot(platform::KeyCode::Digit1), (std::pair{ItemSlotKind::Main, std::uint8_t{0}}));
  EXPECT_EQ(hotbar_key_slot(platform::KeyCode::Digit9), (std::pair{ItemSlotKind::Main, std::uint8_t{8}}));
  EXPECT_EQ(hotbar_key_slot(platform::KeyCode::KeyF), (std::pair{ItemSlotKind::Offhand, std::uint8_t{0}}));
  EXPECT_EQ(hotbar_key_slot(static_cast<platform::KeyCode>(5)), std::nullopt);

  // For kinds 2 and 4 the index is ignored, while kind 0 compares it.
  EXPECT_TRUE(container_layout::same_slot(ContainerHit{2, 0}, ContainerHit{2, 7}));
  EXPECT_TRUE(container_layout::same_slot(ContainerHit{4, 1}, ContainerHit{4, 0}));
  EXPECT_FALSE(container_layout::same_slot(ContainerHit{0, 3}, ContainerHit{0, 4}));
  EXPECT_TRUE(container_layout::same_slot(ContainerHit{255, 3}, ContainerHit{255, 9}));

  GameGui gui = gui_at(1280, 720, InventoryOwnScreen{}, 133, 179);
  EXPECT_EQ(gui.update_hovered_slot(), std::nullopt);  // no drag in progress
  gui.hover_latch = 0;
  EXPECT_EQ(gui.update_hovered_slot(), (ContainerHit{0, 0}));
  EXPECT_EQ(gui.update_hovered_slot(), std::nullopt);
  gui.gui_cursor_x = 151;
  EXPECT_EQ(gui.update_hovered_slot(), (ContainerHit{0, 1}));
  gui.gui_cursor_x = 150;
  // Moving into the gap is itself a change, reported as an empty hit. That differs from
  // std::nullopt, which means there is nothing new to act on.
  EXPECT_EQ(gui.update_hovered_slot(), (ContainerHit{}));
}

}  // namespace
}  // namespace loam
