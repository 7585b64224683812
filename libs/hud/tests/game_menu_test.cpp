/*
 * Draws the game menu from a MenuRig and checks it by stored picture and by single pixels. The
 * drawing tests call the menu's draw function on a blank canvas, while the last one goes through
 * draw_overlay, which also decides whether a repaint is due. Button state is read from the rig's
 * solid button colours, and text is found by searching a row for its colour.
 */
#include "hud/game_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/tests/golden_canvas.h"
#include "hud/game_gui.h"
#include "hud/game_ui.h"
#include "hud/tests/game_menu_fixture.h"

namespace loam {
namespace {

using menu_draw::store_colour;
using testing::MenuRig;

const std::filesystem::path kGameMenuGoldenDir = LOAM_HUD_GOLDEN_DIR;

void game_menu_expect_golden(const Canvas& canvas, const std::string& name) { testing::expect_golden(canvas, kGameMenuGoldenDir, name); }

// The canvas has the GUI size of the rig's window, so positions given to point match canvas
// pixels.
Canvas drawn(const GameGui& gui) {
  Canvas canvas(427, 240);
  game_menu::draw(canvas, gui);
  return canvas;
}

// Searches x0 up to but not including x1. The colour is given unconverted, unlike the pixels it is
// compared with.
bool row_has(const Canvas& canvas, std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint32_t rgba) {
  for (std::int32_t x = x0; x < x1; ++x) {
    if (canvas.pixel(x, y) == store_colour(rgba)) return true;
  }
  return false;
}

constexpr std::uint32_t kWhite = 0xFFFFFFFF;

TEST(GameMenu, EveryPageMatchesItsPicture) {
  for (std::uint8_t page = 0; page <= 8; ++page) {
    MenuRig rig(page);
    // Page 2 is entered through the language control on page 1 instead of by setting the number,
    // so whatever that control sets up is in place.
    if (page == 2) {
      rig.gui.page = 1;
      rig.gui.activate_control(option_pages::kLanguage, false);
    }
    // The same corner pixel for each page, so that hovering cannot make the pictures differ.
    rig.point(1, 1);
    game_menu_expect_golden(drawn(rig.gui), "game_menu_page_" + std::to_string(page));
  }
}

TEST(GameMenu, GameMenuLayoutOnTheSmallestGui) {
  MenuRig rig;
  const Canvas canvas = drawn(rig.gui);
  EXPECT_EQ(canvas.pixel(0, 0), store_colour(0x9B000000));
  EXPECT_FALSE(row_has(canvas, 47, 150, 280, kWhite));  // the title's first row is y 48
  EXPECT_TRUE(row_has(canvas, 48, 150, 280, kWhite));
  // Opposite corners of the first and last buttons. They run from 113 to 312, 200 columns from 213
  // - 100, and are 20 rows high: 68 to 87 and 172 to 191. The next loop steps one pixel outside
  // them.
  for (const auto& [x, y] : {std::pair{113, 68}, {312, 87}, {113, 172}, {312, 191}}) {
    EXPECT_EQ(canvas.pixel(x, y), store_colour(MenuRig::kButtonRgba)) << x << ", " << y;
  }
  for (const auto& [x, y] : {std::pair{112, 68}, {313, 87}, {113, 67}, {113, 192}}) {
    EXPECT_NE(canvas.pixel(x, y), store_colour(MenuRig::kButtonRgba)) << x << ", " << y;
  }
  EXPECT_TRUE(row_has(canvas, 229, 100, 330, 0xFF8CDCFF));  // "Changes are not saved"
  EXPECT_FALSE(row_has(canvas, 228, 100, 330, 0xFF8CDCFF));
}

TEST(GameMenu, HighlightFollowsCursorAndFocusButNeverDisabledButtons) {
  MenuRig rig;
  rig.gui.focused_control = option_pages::kBackToGame;
  rig.point(150, 150);  // on "Options..."
  Canvas canvas = drawn(rig.gui);
  // Focus and hover highlight independently, so two buttons are lit at once. The samples lie one
  // pixel inside a corner, away from the label.
  EXPECT_EQ(canvas.pixel(114, 69), store_colour(MenuRig::kHighlightedRgba));
  EXPECT_EQ(canvas.pixel(114, 141), store_colour(MenuRig::kHighlightedRgba));
  EXPECT_EQ(canvas.pixel(114, 173), store_colour(MenuRig::kButtonRgba));

  rig.point(114, 93);  // on "Advancements"
  canvas = drawn(rig.gui);
  EXPECT_EQ(canvas.pixel(114, 93), store_colour(MenuRig::kDisabledRgba));
  rig.gui.page = option_pages::kOptionsPage;
  rig.point(300, 40);  // on "Difficulty"
  canvas = drawn(rig.gui);
  EXPECT_EQ(canvas.pixel(300, 40), store_colour(MenuRig::kDisabledRgba));
}

TEST(GameMenu, ReloadNoticeStatusLineAndPagesPastTheLast) {
  MenuRig rig(option_pages::kVideoPage);
  const Canvas video = drawn(rig.gui);
  rig.gui.page = 9;
  // Page 9 has no layout of its own and gives the same pixels as the video page.
  EXPECT_EQ(drawn(rig.gui).pixels, video.pixels);

  // The sender stays in scope and sends nothing, so the reload remains pending while the menu is
  // drawn.
  auto [sender, receiver] = unbounded_channel<Result<GuiAssets>>();
  rig.gui.reload = PendingReload{std::move(receiver), "en_us", 0, 1};
  rig.gui.status_text = "Cannot save settings";
  const Canvas canvas = drawn(rig.gui);
  EXPECT_TRUE(row_has(canvas, 4, 100, 330, kWhite));
  EXPECT_FALSE(row_has(video, 4, 100, 330, kWhite));
  EXPECT_TRUE(row_has(canvas, 240 - 42, 100, 330, 0xFF7878FF));
  EXPECT_FALSE(row_has(canvas, 240 - 43, 100, 330, 0xFF7878FF));
}

TEST(GameMenu, OverlayPaintsTheMenuAgainWhenTheHoveredControlChanges) {
  MenuRig rig;
  const PlayerInventory inventory = PlayerInventory::make();
  const PlayerInventoryView view(inventory);
  rig.gui.sound_list.scroll = 1000;  // past the end for this size
  const std::optional<Canvas> first = game_ui::draw_overlay(rig.gui, 1280, 720, view, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->pixel(0, 0), store_colour(0x9B000000));  // the HUD went to the blurred backdrop
  // Drawing writes the clamped scroll back to the gui: 229 - (240 - 66) leaves 55 of the 1000.
  EXPECT_EQ(rig.gui.sound_list.scroll, 229 - (MenuRig::kHeight - 66));

  rig.point(150, 75);  // onto "Back to Game"
  const std::optional<Canvas> hovered = game_ui::draw_overlay(rig.gui, 1280, 720, view, 0);
  ASSERT_TRUE(hovered);
  EXPECT_EQ(hovered->pixel(114, 69), store_colour(MenuRig::kHighlightedRgba));
  rig.point(160, 75);  // still on it
  // An empty result means nothing has to be painted. The cursor moved, but the control under it is
  // the same, so hovering repaints per control and not per pixel.
  EXPECT_FALSE(game_ui::draw_overlay(rig.gui, 1280, 720, view, 0));
}

}  // namespace
}  // namespace loam
