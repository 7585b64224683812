#include <gtest/gtest.h>

#include "gui/controls_ui.h"
#include "gui/mouse_ui.h"
#include "gui/options_ui.h"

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

}  // namespace
}  // namespace loam
