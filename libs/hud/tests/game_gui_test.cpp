/*
 * Checks the GameGui's state without painting: its starting values, the GUI scale, the cursor
 * conversion, dragging in the chat line and the order of images for upload. Window size and cursor
 * work together, since resize fixes the scale and the GUI cursor is derived from the last window
 * position with that scale. Tests therefore call resize before they expect a cursor position.
 */
#include "hud/game_gui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace loam {
namespace {

GameGui gui_over(GuiAssets assets = {}) {
  return GameGui::make(Shared<GuiAssets>::make(std::move(assets)), SoundSettings{}, std::nullopt);
}

// One volume is changed from its default to show that the sound settings passed to make are taken
// over.
TEST(GameGuiState, StartsClosedWithTheVideoDefaults) {
  SoundSettings sound;
  sound.volumes[3] = 0.25;
  const GameGui gui = GameGui::make(Shared<GuiAssets>::make(), sound, std::nullopt);
  EXPECT_FALSE(gui.menu_open || gui.hide_gui || gui.chat_line.open || gui.cursor_known || gui.video_dirty);
  EXPECT_EQ(gui.page, 0);
  EXPECT_FALSE(gui.focused_control || gui.status_text || gui.audio);
  EXPECT_EQ(gui.video, VideoSettings{});
  EXPECT_EQ(gui.video.max_fps, 120);
  EXPECT_TRUE(gui.video.pause_on_lost_focus);
  EXPECT_EQ(gui.volumes.volumes[3], 0.25);
  EXPECT_FALSE(gui.chat_line.opened_at || gui.chat_line.last_click);
  EXPECT_TRUE(gui.chat_view && gui.chat_view->empty());
}

// A gui_scale of 0 picks the scale automatically. For 1280 by 720, scale 4 would still give 320
// columns but only 180 rows, so it stops at 3. The unicode font raises an odd scale to the next
// even one, even where this leaves 180 rows. Sizes are rounded up and are at least 1 by 1.
TEST(GameGuiState, ScaleRule) {
  struct Case {
    std::uint32_t width, height, gui_scale;
    bool unicode;
    std::pair<std::uint32_t, std::uint32_t> size;
  };
  const Case cases[] = {
      {1280, 720, 0, false, {427, 240}},  // scale 3
      {1280, 720, 0, true, {320, 180}},   // made even: 4
      {600, 400, 2, false, {600, 400}},   // 600 / 2 < 320 stops at once
      {1280, 720, 2, false, {640, 360}}, {1280, 720, 1, true, {640, 360}},
      {100, 50, 0, false, {100, 50}},    {0, 0, 0, false, {1, 1}},
  };
  for (const Case& c : cases) {
    GameGui gui = gui_over();
    gui.video.gui_scale = c.gui_scale;
    gui.video.force_unicode_font = c.unicode;
    gui.resize(c.width, c.height);
    EXPECT_EQ(gui.scaled_size(), c.size) << c.width << "x" << c.height << " scale " << c.gui_scale;
  }
}

TEST(GameGuiState, CursorFollowsResizes) {
  GameGui gui = gui_over();
  gui.resize(1280, 720);
  EXPECT_EQ(gui.gui_cursor_x, -1);  // no cursor yet
  gui.cursor_moved(640.0, 359.9);
  EXPECT_TRUE(gui.cursor_known);
  EXPECT_EQ(gui.gui_cursor_x, 213);  // trunc(640 * 427 / 1280)
  EXPECT_EQ(gui.gui_cursor_y, 119);
  // The GUI position is lost at zero width, but the window position is kept, so the next resize
  // can derive it again.
  gui.resize(0, 720);
  EXPECT_EQ(std::pair(gui.gui_cursor_x, gui.gui_cursor_y), std::pair(-1, -1));
  gui.resize(640, 480);  // scale 2: 320 x 240
  // 640 * 320 / 640 is 320 and 359.9 * 240 / 480 is 179.95, cut to 179. Column 320 is one past the
  // last, so the position is not clamped to the GUI.
  EXPECT_EQ(std::pair(gui.gui_cursor_x, gui.gui_cursor_y), std::pair(320, 179));

  const VideoSettings video;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(game_ui::gui_cursor_position(nan, 10.0, 640, 480, video), std::pair(0, 5));
  // Values beyond the integer range stop at its ends; a plain cast of them would be undefined
  // behaviour.
  EXPECT_EQ(game_ui::gui_cursor_position(1e300, -1e300, 640, 480, video),
            std::pair(std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()));
  // -0.5 becomes -0.25, which truncates to 0 and not to -1, the value used for no cursor.
  EXPECT_EQ(game_ui::gui_cursor_position(-0.5, 3.0, 640, 480, video), std::pair(0, 1));
}

TEST(GameGuiState, CursorMovesExtendAChatDrag) {
  GuiAssets assets;
  assets.force_unicode_font = true;
  assets.ascii_font_sheet = GuiImage::blank(128, 128);
  GameGui gui = gui_over(std::move(assets));
  gui.resize(640, 480);
  gui.chat_line = TextField::make("abcdefgh", 256);
  gui.chat_line.cursor = gui.chat_line.anchor = 0;
  gui.chat_line.dragging = true;
  // Set so that the test can see the move clear it, which makes the next overlay repaint.
  gui.last_overlay_key = GuiRedrawKey{};
  // The text starts at x 4 and each character takes 6, so the third one ends at 22. The drag moves
  // the cursor there while the anchor stays at 0.
  gui.cursor_moved(2 * (4 + 6 * 3 + 1), 400);  // GUI x 23: after the third character
  EXPECT_EQ(gui.chat_line.anchor, 0u);
  EXPECT_EQ(gui.chat_line.cursor, 3u);
  EXPECT_FALSE(gui.last_overlay_key);
}

TEST(GameGuiState, ImagesForUploadInTheirOrder) {
  GuiAssets assets;
  assets.wood_textures.resize(2);
  assets.ground_textures.resize(1);
  // The result holds pointers into assets, so the vectors are sized first; resizing them
  // afterwards could leave the pointers dangling.
  const std::vector<const GuiImage*> images = assets.images_for_upload();
  const std::vector<const GuiImage*> expected{&assets.grass_block_top,
                                              &assets.grass_block_side,
                                              &assets.dirt,
                                              &assets.stone,
                                              &assets.stone_bricks,
                                              &assets.cobblestone,
                                              &assets.wood_textures[0],
                                              &assets.wood_textures[1],
                                              &assets.ground_textures[0]};
  EXPECT_EQ(images, expected);
}

}  // namespace
}  // namespace loam
