#pragma once

// The mouse settings screen's rows: two sliders, three toggles and a disabled row.

#include <cstdint>
#include <string>
#include <utility>

#include "gui/canvas.h"
#include "gui/menu_assets.h"
#include "gui/option_widgets.h"
#include "gui/settings.h"

namespace loam {

struct MouseSliderState {
  static constexpr std::uint8_t kNone = 255;
  bool selected = false;
  std::uint8_t dragging = kNone;  // 0 sensitivity, 1 wheel sensitivity
};

namespace mouse_ui {

inline constexpr std::uint8_t kSensitivity = 0;
inline constexpr std::uint8_t kWheelSensitivity = 1;
inline constexpr std::int16_t kMinWheel = -200;
inline constexpr std::int16_t kMaxWheel = 100;

bool begin_slider_drag(MouseSliderState& state, std::int32_t gui_width, std::int32_t pointer_x, std::uint8_t kind,
                       VideoSettings& video);
// (consumed, changed)
std::pair<bool, bool> drag_slider(MouseSliderState& state, std::int32_t gui_width, std::int32_t pointer_x,
                                  VideoSettings& video);
bool step_slider(std::uint8_t kind, bool up, VideoSettings& video);
std::string sensitivity_label(const GuiAssets* assets, double sensitivity,
                              std::int32_t width = option_widgets::kWholeText);
std::string wheel_label(const GuiAssets* assets, std::int16_t wheel, std::int32_t width = option_widgets::kWholeText);
// The wheel slider's handle offset on its 142-pixel travel.
std::int32_t wheel_handle(std::int16_t wheel);

void draw_rows(const MouseSliderState& state, Canvas& canvas, const GuiAssets& assets, const VideoSettings& video,
               std::int32_t pointer_x, std::int32_t pointer_y, std::uint8_t focused);

}  // namespace mouse_ui
}  // namespace loam
