#include <gtest/gtest.h>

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
  EXPECT_EQ(mouse_ui::sensitivity_label(nullptr, 0.2549), "Sensitivity: 50%");
}

TEST(OptionRows, WheelSliderEndsStoreItsRange) {
  VideoSettings video;
  MouseSliderState state;
  EXPECT_TRUE(mouse_ui::begin_slider_drag(state, kGuiWidth, 0, mouse_ui::kWheelSensitivity, video));
  EXPECT_EQ(video.mouse_wheel_sensitivity, -200);
  EXPECT_EQ(mouse_ui::wheel_label(nullptr, -200), "Mouse Wheel Sensitivity: 1%");
  EXPECT_EQ(mouse_ui::wheel_handle(-200), 0);
  EXPECT_EQ(mouse_ui::drag_slider(state, kGuiWidth, 400, video), (std::pair{true, true}));
  EXPECT_EQ(video.mouse_wheel_sensitivity, 100);
  EXPECT_EQ(mouse_ui::wheel_label(nullptr, 100), "Mouse Wheel Sensitivity: 1000%");
  EXPECT_EQ(mouse_ui::wheel_label(nullptr, 0), "Mouse Wheel Sensitivity: 100%");
  EXPECT_EQ(mouse_ui::wheel_handle(100), 142);
  EXPECT_EQ(state.dragging, mouse_ui::kWheelSensitivity);
  EXPECT_TRUE(state.selected);

  // A toggle kind starts no drag.
  MouseSliderState idle;
  EXPECT_FALSE(mouse_ui::begin_slider_drag(idle, kGuiWidth, 100, 3, video));
  EXPECT_EQ(idle.dragging, MouseSliderState::kNone);
  EXPECT_EQ(mouse_ui::drag_slider(idle, kGuiWidth, 100, video), (std::pair{false, false}));
}

TEST(OptionRows, AWheelStepMovesTheSettingByTwo) {
  VideoSettings video;
  video.mouse_wheel_sensitivity = 0;
  EXPECT_TRUE(mouse_ui::step_slider(mouse_ui::kWheelSensitivity, true, video));
  EXPECT_EQ(video.mouse_wheel_sensitivity, 2);
  EXPECT_TRUE(mouse_ui::step_slider(mouse_ui::kWheelSensitivity, false, video));
  EXPECT_EQ(video.mouse_wheel_sensitivity, 0);
  video.mouse_wheel_sensitivity = -200;
  EXPECT_FALSE(mouse_ui::step_slider(mouse_ui::kWheelSensitivity, false, video));
  video.mouse_sensitivity = 1.0;
  EXPECT_FALSE(mouse_ui::step_slider(mouse_ui::kSensitivity, true, video));
  EXPECT_FALSE(mouse_ui::step_slider(2, true, video));
}

TEST(OptionRows, FieldOfViewTextsDragsAndSteps) {
  GuiAssets assets;
  assets.ascii_font_sheet = GuiImage::blank(128, 128);
  EXPECT_EQ(options_ui::fov_label(assets, 70), "FOV: Normal");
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
  EXPECT_DOUBLE_EQ(state.position, 1.5 / 81);
  EXPECT_DOUBLE_EQ(options_ui::fov_position(70), 40.5 / 81);
  EXPECT_EQ(options_ui::fov_position(200), 1.0);
  state.dragging = false;
  EXPECT_EQ(options_ui::drag_fov_slider(state, kGuiWidth, 100, video), (std::pair{false, false}));
}

TEST(OptionRows, FieldOfViewWithoutAssetsIsAPlainButton) {
  Canvas canvas(kGuiWidth, 240);
  options_ui::draw_fov_row({}, canvas, nullptr, 72, -1, -1, false);
  Canvas expected(kGuiWidth, 240);
  expected.draw_button(nullptr, {45, 35, 150, 20}, true, false, "FOV: 72");
  EXPECT_EQ(canvas.pixels, expected.pixels);
}

TEST(OptionRows, SprintWindowAndToggleHoldTexts) {
  EXPECT_EQ(controls_ui::sprint_window_label(nullptr, 0), "Sprint Window: OFF");
  EXPECT_EQ(controls_ui::sprint_window_label(nullptr, 7), "Sprint Window: 7");
  VideoSettings video;
  SprintWindowSliderState state;
  EXPECT_TRUE(controls_ui::begin_sprint_drag(state, kGuiWidth, 399, video));
  EXPECT_EQ(video.sprint_window, 10);
  EXPECT_TRUE(state.dragging && state.selected);
  controls_ui::drag_sprint_slider(state, kGuiWidth, 0, video);
  EXPECT_EQ(video.sprint_window, 0);

  video.toggle_sprint = true;
  EXPECT_EQ(controls_ui::toggle_hold_label(1, nullptr, video), "Sprint: Toggle");
  EXPECT_EQ(controls_ui::toggle_hold_label(3, nullptr, video), "Use Item/Place Block: Hold");
}

// The menu font as the game ships it, read by the asset loader: every glyph but the space is five
// columns wide, an advance of 6.
GuiAssets assets_with_game_metrics(const testing::TempDir& dir) {
  std::vector<std::uint8_t> sheet(128 * 128 * 4, 0);
  for (std::uint32_t code = 0; code < 128; ++code) {
    if (code == ' ') continue;
    for (std::uint32_t row = 0; row < 8; ++row)
      for (std::uint32_t column = 0; column < 5; ++column)
        for (std::size_t channel = 0; channel < 4; ++channel)
          sheet[(((code / 16) * 8 + row) * 128 + (code % 16) * 8 + column) * 4 + channel] = 255;
  }
  testing::GuiAssetFixture fixture;
  fixture.client("assets/voxelmoor/textures/font/ascii.png", testing::encode_png(128, 128, sheet));
  Result<GuiAssets> assets = load_menu_assets(fixture.write(dir / "game"), {}, std::nullopt, false, false);
  EXPECT_TRUE(assets) << assets.error().to_string();
  return assets ? std::move(*assets) : GuiAssets{};
}

TEST(OptionRows, LabelsLongerThanTheirControlAreFittedInsideIt) {
  testing::TempDir dir;
  const GuiAssets assets = assets_with_game_metrics(dir);
  VideoSettings video;
  video.weather_radius = 10;
  video.attack_indicator = AttackIndicator::Crosshair;
  video.menu_blur = 5;
  const VideoOptionsScreen state = VideoOptionsScreen::from_settings(video);
  const std::string weather = option_widgets::generic_value(
      &assets, "Weather Effect Radius", video_ui::value_text(&assets, state, video, VideoControl::WeatherRadius));
  const std::string attack = option_widgets::generic_value(
      &assets, "Attack Indicator", video_ui::value_text(&assets, state, video, VideoControl::AttackIndicator));
  ASSERT_EQ(weather, "Weather Effect Radius: 10 Blocks");
  ASSERT_EQ(attack, "Attack Indicator: Crosshair");

  constexpr PixelRect kRect{125, 10, option_widgets::kControlWidth, option_widgets::kControlHeight};
  struct Case {
    std::string_view what;
    std::string label;
    std::function<void(Canvas&)> draw;
  };
  const Case cases[] = {
      {"the menu blur slider", "Menu Background Blurriness: 5",
       [&](Canvas& canvas) { options_ui::draw_menu_blur_row(canvas, assets, kRect, 5, 0.5, false); }},
      {"a value slider", weather,
       [&](Canvas& canvas) {
         option_widgets::draw_slider(canvas, assets, kRect, 71, {false, false}, weather);
       }},
      {"a cycling button", attack, [&](Canvas& canvas) { canvas.draw_button(&assets, kRect, true, false, attack); }},
      {"a row button", attack,
       [&](Canvas& canvas) { option_widgets::draw_row_button(canvas, assets, kRect, assets.button, true, attack); }},
  };
  for (const Case& c : cases) {
    // Unfitted, the label would reach past both ends of the control.
    EXPECT_GT(menu_draw::text_width(&assets, c.label), kRect.width) << c.what;
    Canvas canvas(400, 40);
    c.draw(canvas);
    std::int32_t inked_outside = 0;
    for (std::int32_t y = 0; y < canvas.height; ++y) {
      for (std::int32_t x = 0; x < canvas.width; ++x) {
        const bool inside = x >= kRect.x && x < kRect.x + kRect.width && y >= kRect.y && y < kRect.y + kRect.height;
        if (!inside && (canvas.pixel(x, y) >> 24) != 0) ++inked_outside;
      }
    }
    EXPECT_EQ(inked_outside, 0) << c.what;
    const std::string fitted = menu::fit_label(&assets, c.label, kRect.width - 4);
    EXPECT_TRUE(fitted.ends_with("...")) << fitted;
    EXPECT_LE(menu_draw::text_width(&assets, fitted), kRect.width - 4);
  }
}

}  // namespace
}  // namespace loam
