#pragma once

// The mouse settings screen's rows: two sliders, three toggles and a disabled row.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "gui/canvas.h"
#include "gui/menu_assets.h"
#include "gui/option_widgets.h"
#include "gui/settings.h"

namespace loam {

// The two sliders, in row order: their values are also the screen's focus indices for them.
enum class MouseSlider : std::uint8_t { Sensitivity = 0, WheelSensitivity = 1 };

struct MouseSliderState {
  static constexpr std::uint8_t kNone = 255;  // no row focused
  bool selected = false;
  std::optional<MouseSlider> dragging;
};

namespace mouse_ui {

inline constexpr std::int16_t kMinWheel = -200;
inline constexpr std::int16_t kMaxWheel = 100;

bool begin_slider_drag(MouseSliderState& state, std::int32_t gui_width, std::int32_t pointer_x, MouseSlider kind,
                       VideoSettings& video);
// (consumed, changed)
std::pair<bool, bool> drag_slider(MouseSliderState& state, std::int32_t gui_width, std::int32_t pointer_x,
                                  VideoSettings& video);
bool step_slider(MouseSlider kind, bool up, VideoSettings& video);
std::string sensitivity_label(const GuiAssets* assets, double sensitivity,
                              std::int32_t width = option_widgets::kWholeText);
std::string wheel_label(const GuiAssets* assets, std::int16_t wheel, std::int32_t width = option_widgets::kWholeText);
// The wheel slider's handle offset on its 142-pixel travel.
std::int32_t wheel_handle(std::int16_t wheel);

void draw_rows(const MouseSliderState& state, Canvas& canvas, const GuiAssets& assets, const VideoSettings& video,
               std::int32_t pointer_x, std::int32_t pointer_y, std::uint8_t focused);

}  // namespace mouse_ui
}  // namespace loam
