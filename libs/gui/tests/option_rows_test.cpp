/*
 * Checks the texts, drags and steps of the mouse, field of view, sprint window and video option
 * rows, first as values and then as pixels. The slider tests pass one state and one settings
 * object through a press, drags and steps, so a call often builds on what the one before it left.
 * Pointers at 0, 399 or 400 lie beyond the control and are clamped to the end of its track. The
 * last two tests load a generated font through the asset loader, check how labels are shortened,
 * and then compare the rows drawn by the video list with single controls given the same strings.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "gui/controls_ui.h"
#include "gui/menu_assets.h"
#include "gui/mouse_ui.h"
#include "gui/option_widgets.h"
#include "gui/options_ui.h"
#include "gui/text_drawing.h"
#include "gui/video_ui.h"
#include "testing/gui_asset_fixture.h"
#include "testing/png.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

constexpr std::int32_t kGuiWidth = 400;  // centre 200: left column from 45, right from 205

TEST(OptionRows, MouseSensitivityTexts) {
  EXPECT_EQ(mouse_ui::sensitivity_label(nullptr, 0.0), "Sensitivity: *yawn*");
  EXPECT_EQ(mouse_ui::sensitivity_label(nullptr, 1.0), "Sensitivity: HYPERSPEED!!!");
  EXPECT_EQ(mouse_ui::sensitivity_label(nullptr, 0.5), "Sensitivity: 100%");
  // The percentage is 200 times the value with the fraction cut off: 200 x 0.2549 = 50.98 shows as
  // 50%.
  EXPECT_EQ(mouse_ui::sensitivity_label(nullptr, 0.2549), "Sensitivity: 50%");
}

TEST(OptionRows, WheelSliderEndsStoreItsRange) {
  VideoSettings video;
  MouseSliderState state;
  EXPECT_TRUE(mouse_ui::begin_slider_drag(state, kGuiWidth, 0, MouseSlider::WheelSensitivity, video));
  EXPECT_EQ(video.mouse_wheel_sensitivity, -200);
  // The setting works as a power of ten in hundredths: 10^(-200 / 100) = 0.01 shows as 1%, 0 as
  // 100% and 100 as 1000%.
  EXPECT_EQ(mouse_ui::wheel_label(nullptr, -200), "Mouse Wheel Sensitivity: 1%");
  EXPECT_EQ(mouse_ui::wheel_handle(-200), 0);
  EXPECT_EQ(mouse_ui::drag_slider(state, kGuiWidth, 400, video), (std::pair{true, true}));
  EXPECT_EQ(video.mouse_wheel_sensitivity, 100);
  EXPECT_EQ(mouse_ui::wheel_label(nullptr, 100), "Mouse Wheel Sensitivity: 1000%");
  EXPECT_EQ(mouse_ui::wheel_label(nullptr, 0), "Mouse Wheel Sensitivity: 100%");
  // The handle offset is in pixels: the range of 300 from -200 to 100 is spread over 142 pixels of
  // travel.
  EXPECT_EQ(mouse_ui::wheel_handle(100), 142);
  EXPECT_EQ(state.dragging, MouseSlider::WheelSensitivity);
  EXPECT_TRUE(state.selected);

  // A toggle kind starts no drag.
  MouseSliderState idle;
  EXPECT_FALSE(mouse_ui::begin_slider_drag(idle, kGuiWidth, 100, static_cast<MouseSlider>(3), video));
  EXPECT_EQ(idle.dragging, std::nullopt);
  EXPECT_EQ(mouse_ui::drag_slider(idle, kGuiWidth, 100, video), (std::pair{false, false}));
}

TEST(OptionRows, AWheelStepMovesTheSettingByTwo) {
  VideoSettings video;
  video.mouse_wheel_sensitivity = 0;
  EXPECT_TRUE(mouse_ui::step_slider(MouseSlider::WheelSensitivity, true, video));
  // One pixel of the track covers 300 / 142 = 2.11 units, and the setting is a whole number, so a
  // step from 0 stores 2.
  EXPECT_EQ(video.mouse_wheel_sensitivity, 2);
  EXPECT_TRUE(mouse_ui::step_slider(MouseSlider::WheelSensitivity, false, video));
  // Stepping back has to return to 0: 2 - 2.11 = -0.11 must not end up as -1.
  EXPECT_EQ(video.mouse_wheel_sensitivity, 0);
  video.mouse_wheel_sensitivity = -200;
  EXPECT_FALSE(mouse_ui::step_slider(MouseSlider::WheelSensitivity, false, video));
  video.mouse_sensitivity = 1.0;
  EXPECT_FALSE(mouse_ui::step_slider(MouseSlider::Sensitivity, true, video));
  // A kind that is not a slider is refused, not treated as one of the two.
  EXPECT_FALSE(mouse_ui::step_slider(static_cast<MouseSlider>(2), true, video));
}

TEST(OptionRows, FieldOfViewTextsDragsAndSteps) {
  GuiAssets assets;
  assets.ascii_font_sheet = GuiImage::blank(128, 128);
  EXPECT_EQ(options_ui::fov_label(assets, 70), "FOV: Normal");
  // The neighbours 69 and 71 pin the word to exactly 70; other values show their number.
  EXPECT_EQ(options_ui::fov_label(assets, 69), "FOV: 69");
  EXPECT_EQ(options_ui::fov_label(assets, 71), "FOV: 71");
  EXPECT_EQ(options_ui::fov_label(assets, 110), "FOV: Widest");

  VideoSettings video;
  FovSliderState state;
  EXPECT_TRUE(options_ui::begin_fov_drag(state, kGuiWidth, 400, video));
  EXPECT_EQ(video.fov, 110);
  EXPECT_FALSE(options_ui::step_fov(state, true, video));
  EXPECT_EQ(video.fov, 110);
  options_ui::drag_fov_slider(state, kGuiWidth, 0, video);
  EXPECT_EQ(video.fov, 30);
  EXPECT_FALSE(options_ui::step_fov(state, false, video));
  EXPECT_TRUE(options_ui::step_fov(state, true, video));
  EXPECT_EQ(video.fov, 31);
  // Each of the 81 whole values from 30 to 110 owns an equal band, and the handle sits in its
  // middle: 31 is at (31 - 30 + 0.5) / 81, and 70 is at 40.5 / 81, exactly half way.
  EXPECT_DOUBLE_EQ(state.position, 1.5 / 81);
  EXPECT_DOUBLE_EQ(options_ui::fov_position(70), 40.5 / 81);
  // A value beyond the range would give 170.5 / 81, so the position is held at 1.0.
  EXPECT_EQ(options_ui::fov_position(200), 1.0);
  state.dragging = false;
  EXPECT_EQ(options_ui::drag_fov_slider(state, kGuiWidth, 100, video), (std::pair{false, false}));
}

TEST(OptionRows, FieldOfViewWithoutAssetsIsAPlainButton) {
  Canvas canvas(kGuiWidth, 240);
  options_ui::draw_fov_row({}, canvas, nullptr, 72, -1, -1, false);
  Canvas expected(kGuiWidth, 240);
  expected.draw_button(nullptr, {45, 35, 150, 20}, true, false, "FOV: 72");
  // Comparing whole canvases also shows that nothing is drawn outside the button. The pointer at
  // -1, -1 is over no control.
  EXPECT_EQ(canvas.pixels, expected.pixels);
}

TEST(OptionRows, SprintWindowAndToggleHoldTexts) {
  EXPECT_EQ(controls_ui::sprint_window_label(nullptr, 0), "Sprint Window: OFF");
  EXPECT_EQ(controls_ui::sprint_window_label(nullptr, 7), "Sprint Window: 7");
  VideoSettings video;
  SprintWindowSliderState state;
  EXPECT_TRUE(controls_ui::begin_sprint_drag(state, kGuiWidth, 399, video));
  // The track covers 0 to 10, and its lowest value is the one worded as OFF.
  EXPECT_EQ(video.sprint_window, 10);
  EXPECT_TRUE(state.dragging && state.selected);
  controls_ui::drag_sprint_slider(state, kGuiWidth, 0, video);
  EXPECT_EQ(video.sprint_window, 0);

  video.toggle_sprint = true;
  EXPECT_EQ(controls_ui::toggle_hold_label(controls_ui::ToggleHoldRow::Sprint, nullptr, video), "Sprint: Toggle");
  // Only the sprint flag was set, so this row has to read a flag of its own to say Hold.
  EXPECT_EQ(controls_ui::toggle_hold_label(controls_ui::ToggleHoldRow::Use, nullptr, video),
            "Use Item/Place Block: Hold");
}

// The menu font as the game ships it, read by the asset loader: every glyph but the space is five
// columns wide, an advance of 6.
GuiAssets assets_with_game_metrics(const testing::TempDir& dir) {
  // Four bytes a pixel, all starting transparent. The sheet is 16 by 16 cells of 8 by 8 pixels,
  // and the 128 codes fill its upper half.
  std::vector<std::uint8_t> sheet(128 * 128 * 4, 0);
  for (std::uint32_t code = 0; code < 128; ++code) {
    // The space stays blank so that it does not get the width of an inked glyph; the widths below
    // count it as 4.
    if (code == ' ') continue;
    // Code 65, for example, is in cell column 1 and cell row 4, so its ink covers x 8 to 12 and y
    // 32 to 39.
    for (std::uint32_t row = 0; row < 8; ++row)
      for (std::uint32_t column = 0; column < 5; ++column)
        for (std::size_t channel = 0; channel < 4; ++channel)
          sheet[(((code / 16) * 8 + row) * 128 + (code % 16) * 8 + column) * 4 + channel] = 255;
  }
  testing::GuiAssetFixture fixture;
  fixture.client("assets/voxelmoor/textures/font/ascii.png", testing::encode_png(128, 128, sheet));
  Result<GuiAssets> assets = load_menu_assets(fixture.write(dir / "game"), {}, std::nullopt, false, false);
  // The streamed message is evaluated only when the check fails, so the error is not asked for
  // after a successful load.
  EXPECT_TRUE(assets) << assets.error().to_string();
  // After a failed load the caller gets empty assets, so the test goes on to its own checks
  // without dereferencing a missing result.
  return assets ? std::move(*assets) : GuiAssets{};
}

// Pixels of the canvas outside the rectangle that hold anything.
std::int32_t inked_outside(const Canvas& canvas, PixelRect rect) {
  std::int32_t inked = 0;
  for (std::int32_t y = 0; y < canvas.height; ++y) {
    for (std::int32_t x = 0; x < canvas.width; ++x) {
      // The right and bottom edges are exclusive: with x 45 and width 150, column 194 is inside
      // and 195 is outside.
      const bool inside = x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
      // The top byte is the alpha, so even a faint pixel counts as ink.
      if (!inside && (canvas.pixel(x, y) >> 24) != 0) ++inked;
    }
  }
  return inked;
}

// With the game's metrics (6 a glyph, 4 a space) a 150-wide control has 146 pixels for its text.
TEST(OptionRows, ALongLabelGivesWayToItsValueInsideTheControl) {
  testing::TempDir dir;
  const GuiAssets assets = assets_with_game_metrics(dir);
  constexpr PixelRect kRect{125, 10, option_widgets::kControlWidth, option_widgets::kControlHeight};
  const std::int32_t w = kRect.width;
  struct Case {
    std::string_view what;
    std::string shown;
    std::string_view want;
  };
  // Worked for the first case: "Weather Eff" is 64, the dots 18, the colon and space 10 and "10
  // Blocks" 52, together 144. One more letter would make 150, over the 146 available. The value
  // itself is never cut. In the template case the brackets and the space take 16 instead of 10, so
  // one letter fewer fits.
  const Case cases[] = {
      {"a slider", option_widgets::generic_value(&assets, "Weather Effect Radius", "10 Blocks", w),
       "Weather Eff...: 10 Blocks"},
      {"a cycling button", option_widgets::generic_value(&assets, "Attack Indicator", "Crosshair", w),
       "Attack Indi...: Crosshair"},
      {"the menu blur slider", options_ui::menu_blur_label(&assets, 5, w), "Menu Background Blu...: 5"},
      {"a percentage", mouse_ui::wheel_label(&assets, 0, w), "Mouse Wheel Sens...: 100%"},
      {"an on/off toggle", option_widgets::on_off_value(&assets, "Japanese Glyph Variants Here", false, w),
       "Japanese Glyph Va...: OFF"},
      {"a label that fits", option_widgets::generic_value(&assets, "Max Framerate", "120 fps", w),
       "Max Framerate: 120 fps"},
      // A translation's own template: only the label gives way, whatever surrounds it.
      {"a template",
       option_widgets::fill_fitted(&assets, "[%2$s] %1$s", "Weather Effect Radius",
                                   std::array<std::string_view, 1>{"10 Blocks"}, w),
       "[10 Blocks] Weather Ef..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.shown, c.want) << c.what;
    // The limit is inclusive: "Attack Indi...: Crosshair" comes to 64 + 18 + 10 + 54 = 146
    // exactly.
    EXPECT_LE(menu_draw::text_width(&assets, c.shown), w - 4) << c.what;
  }
  // Unfitted, the texts are whole.
  EXPECT_EQ(option_widgets::generic_value(&assets, "Weather Effect Radius", "10 Blocks"),
            "Weather Effect Radius: 10 Blocks");
  EXPECT_EQ(options_ui::menu_blur_label(&assets, 5), "Menu Background Blurriness: 5");
}

// The controls draw what the fitting gives and stay inside their rectangles.
TEST(OptionRows, TheVideoRowsAndTheMenuBlurRowDrawTheirFittedTexts) {
  testing::TempDir dir;
  const GuiAssets assets = assets_with_game_metrics(dir);
  VideoSettings video;
  video.weather_radius = 10;
  video.attack_indicator = AttackIndicator::Crosshair;
  video.menu_blur = 5;
  // The screen state is made from the settings, so they must be filled in before this call.
  const VideoOptionsScreen state = VideoOptionsScreen::from_settings(video);
  // Tall enough for the whole list: nothing scrolls, each control sits at its own top.
  Canvas rows(kGuiWidth, 519 + 66);
  // With the pointer at -1, -1 and nothing selected, the rows are drawn plain, which the single
  // controls below have to match.
  video_ui::draw_rows(state, rows, assets, video, -1, -1, VideoOptionsScreen::kNone);
  struct Case {
    std::string_view what;
    PixelRect rect;
    std::function<void(Canvas&, PixelRect)> draw;
  };
  const Case cases[] = {
      {"Weather Effect Radius",
       {45, 441, 150, 20},
       [&](Canvas& list, PixelRect rect) {
         // A radius of 10 puts the handle at the right end of its travel.
         option_widgets::draw_slider(list, assets, rect, option_widgets::kHandleTravel, {false, false},
                                     "Weather Eff...: 10 Blocks");
       }},
      {"Attack Indicator",
       {45, 527, 150, 20},
       [&](Canvas& list, PixelRect rect) {
         list.draw_button(&assets, rect, true, false, "Attack Indi...: Crosshair");
       }},
      {"Menu Background Blurriness",
       {45, 366, 150, 20},
       [&](Canvas& list, PixelRect rect) {
         // Level 5 sits in the middle of its band, 5.5 / 11, which is half of the 142 pixels of
         // travel.
         option_widgets::draw_slider(list, assets, rect, option_widgets::handle_offset(5.5 / 11, 142), {false, false},
                                     "Menu Background Blu...: 5");
       }},
  };
  for (const Case& c : cases) {
    // The same control alone, drawn the way the list draws it: into a list canvas laid on the screen.
    Canvas list(kGuiWidth, 519);
    // The rectangles are in screen coordinates, while the list canvas starts 33 lower. Taking 33
    // off here and laying the canvas at 33 below brings the control back to its place.
    c.draw(list, {c.rect.x, c.rect.y - 33, c.rect.width, c.rect.height});
    // The pixel comparison below looks only inside the rectangle, so text running out of the
    // control has to be caught here.
    EXPECT_EQ(inked_outside(list, {c.rect.x, c.rect.y - 33, c.rect.width, c.rect.height}), 0) << c.what;
    Canvas alone(kGuiWidth, 519 + 66);
    alone.draw_canvas(list, 0, 33);
    std::int32_t differing = 0;
    for (std::int32_t y = c.rect.y; y < c.rect.y + c.rect.height; ++y)
      for (std::int32_t x = c.rect.x; x < c.rect.x + c.rect.width; ++x)
        differing += rows.pixel(x, y) != alone.pixel(x, y);
    // Counting first gives one message a control instead of up to 150 x 20 = 3000 failures.
    EXPECT_EQ(differing, 0) << c.what;
  }
}

}  // namespace
}  // namespace loam
