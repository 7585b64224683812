#pragma once

// The "Accessibility Settings" list, drawn in software for the menu and the in-game option page:
// drawing, scrolling a control into view, slider and scrollbar drags and keyboard steps.

#include <cstdint>
#include <string>
#include <utility>

#include "gui/canvas.h"
#include "gui/menu_assets.h"
#include "gui/option_widgets.h"
#include "gui/settings.h"

namespace loam {

struct AccessibilityListState {
  static constexpr std::uint8_t kNone = 255;

  bool scrollbar_dragging = false;
  std::int32_t drag_last_y = 0;
  double scroll = 0;
  double menu_blur_position = 0;  // the exact pointer position while the blur slider is dragged
  bool armed = false;
  std::uint8_t dragged_control = kNone;
};

namespace accessibility_ui {

inline constexpr std::int32_t kContentHeight = 329;
inline constexpr std::uint8_t kControlCount = 6;
inline constexpr std::uint8_t kMenuBlurControl = 5;

// The list's handle position of a blur level: 0, 1 from level 10, else the middle of its step.
double menu_blur_position(std::uint8_t level);

void draw(const AccessibilityListState& state, Canvas& canvas, const GuiAssets& assets, const VideoSettings& video,
          std::int32_t pointer_x, std::int32_t pointer_y, std::uint8_t focused);
void scroll_to_control(AccessibilityListState& state, std::int32_t h, std::uint8_t control);
// (handled, changed)
std::pair<bool, bool> drag_slider(AccessibilityListState& state, std::int32_t w, std::int32_t h, std::int32_t pointer_x,
                                  std::int32_t pointer_y, VideoSettings& video);
bool step_control(AccessibilityListState& state, std::uint8_t control, bool increase, VideoSettings& video);
// The text of one of the four 0..1 sliders (controls 1 to 4) at a value.
std::string slider_label(const GuiAssets* assets, std::uint8_t control, double value,
                         std::int32_t width = option_widgets::kWholeText);

}  // namespace accessibility_ui
}  // namespace loam
