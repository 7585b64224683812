#pragma once

// Rows shared by several option pages: the menu background blurriness slider and the field-of-view
// slider of the options screen.

#include <cstdint>
#include <string>
#include <utility>

#include "gui/canvas.h"
#include "gui/menu_assets.h"
#include "gui/option_widgets.h"
#include "gui/settings.h"

namespace loam {

struct FovSliderState {
  double position = 0;
  bool dragging = false;
  bool selected = false;
};

namespace options_ui {

inline constexpr std::uint16_t kMinFov = 30;
inline constexpr std::uint16_t kMaxFov = 110;
inline constexpr std::uint16_t kNormalFov = 70;

void draw_menu_blur_row(Canvas& canvas, const GuiAssets& assets, PixelRect rect, std::uint8_t level, double position,
                        bool highlighted);

std::string menu_blur_label(const GuiAssets* assets, std::uint8_t level,
                            std::int32_t width = option_widgets::kWholeText);
std::string fov_label(const GuiAssets& assets, std::uint16_t fov, std::int32_t width = option_widgets::kWholeText);

// The handle position of a field of view: the middle of its step, 0 and 1 at the ends.
double fov_position(std::uint16_t fov);
bool begin_fov_drag(FovSliderState& state, std::int32_t gui_width, std::int32_t pointer_x, VideoSettings& video);
// (consumed, changed)
std::pair<bool, bool> drag_fov_slider(FovSliderState& state, std::int32_t gui_width, std::int32_t pointer_x,
                                      VideoSettings& video);
bool step_fov(FovSliderState& state, bool up, VideoSettings& video);
void draw_fov_row(const FovSliderState& state, Canvas& canvas, const GuiAssets* assets, std::uint16_t fov,
                  std::int32_t pointer_x, std::int32_t pointer_y, bool focused);

}  // namespace options_ui
}  // namespace loam
