/*
 * Draws the menu blur and field-of-view rows and turns pointer and keyboard input into a field of
 * view. FovSliderState holds the handle position in 0..1, while VideoSettings receives the whole
 * number derived from it. A drag starts with begin_fov_drag, continues through drag_fov_slider and
 * shares store_fov with it; step_fov moves by one value instead. The bool results tell the caller
 * whether video.fov changed.
 */
#include "gui/options_ui.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "gui/option_widgets.h"
#include "gui/text_component.h"

namespace loam::options_ui {
namespace {

namespace ow = option_widgets;
using text_component::translate;

constexpr std::int32_t kFovRowY = 35;

std::int32_t fov_x(std::int32_t gui_width) { return gui_width / 2 - 155; }

// Splits 0..1 into 81 equal steps, one for each value from 30 to 110: position 0.5 gives
// floor(70.5) = 70.
std::uint16_t fov_from_position(double position) {
  if (position >= 1.0) return kMaxFov;
  return static_cast<std::uint16_t>(std::clamp(std::floor(81.0 * position + 30.0), double{kMinFov}, double{kMaxFov}));
}

// The position is kept unrounded, so the handle follows the pointer even while the whole value
// stays the same.
bool store_fov(FovSliderState& state, double position, VideoSettings& video) {
  state.position = position;
  const std::uint16_t fov = fov_from_position(position);
  const bool changed = video.fov != fov;
  video.fov = fov;
  return changed;
}

}  // namespace

void draw_menu_blur_row(Canvas& canvas, const GuiAssets& assets, PixelRect rect, std::uint8_t level, double position,
                        bool highlighted) {
  // The travel is the row's width less the handle, so rows of other widths work too: 150 - 8 =
  // 142.
  ow::draw_slider(canvas, assets, rect, ow::handle_offset(position, rect.width - ow::kHandleWidth),
                  {highlighted, highlighted}, menu_blur_label(&assets, level, rect.width));
}

std::string menu_blur_label(const GuiAssets* assets, std::uint8_t level, std::int32_t width) {
  const std::string value =
      level != 0 ? fmt::format("{}", level) : std::string(translate(assets, "options.off", "OFF"));
  return ow::generic_value(
      assets, translate(assets, "options.accessibility.menu_background_blurriness", "Menu Background Blurriness"),
      value, width);
}

std::string fov_label(const GuiAssets& assets, std::uint16_t fov, std::int32_t width) {
  const std::string value = fov == kNormalFov ? std::string(translate(&assets, "options.fov.min", "Normal"))
                            : fov == kMaxFov  ? std::string(translate(&assets, "options.fov.max", "Widest"))
                                              : fmt::format("{}", fov);
  return ow::generic_value(&assets, translate(&assets, "options.fov", "FOV"), value, width);
}

double fov_position(std::uint16_t fov) {
  const std::uint16_t f = std::clamp(fov, kMinFov, kMaxFov);
  if (f == kMinFov) return 0.0;
  if (f == kMaxFov) return 1.0;
  // The half puts the handle mid-step, so rounding cannot tip the way back into a neighbour: 70
  // gives 40.5 / 81 = 0.5, which reads as 70 again.
  return (static_cast<double>(f) + 0.5 - kMinFov) / 81.0;
}

bool begin_fov_drag(FovSliderState& state, std::int32_t gui_width, std::int32_t pointer_x, VideoSettings& video) {
  state.dragging = true;
  state.selected = true;
  return store_fov(state, ow::pointer_position(pointer_x, fov_x(gui_width)), video);
}

std::pair<bool, bool> drag_fov_slider(FovSliderState& state, std::int32_t gui_width, std::int32_t pointer_x,
                                      VideoSettings& video) {
  // Without a held drag the move is left unconsumed and nothing is written.
  if (!state.dragging) return {false, false};
  return {true, store_fov(state, ow::pointer_position(pointer_x, fov_x(gui_width)), video)};
}

bool step_fov(FovSliderState& state, bool up, VideoSettings& video) {
  // The step starts from the handle position, not from video.fov, so the two must agree
  // beforehand.
  const std::uint16_t v = fov_from_position(state.position);
  const std::uint16_t next = up ? std::min<std::uint16_t>(v + 1, kMaxFov) : std::max<std::uint16_t>(v - 1, kMinFov);
  const bool changed = video.fov != next;
  video.fov = next;
  state.position = fov_position(next);
  return changed;
}

void draw_fov_row(const FovSliderState& state, Canvas& canvas, const GuiAssets* assets, std::uint16_t fov,
                  std::int32_t pointer_x, std::int32_t pointer_y, bool focused) {
  const PixelRect rect{fov_x(canvas.width), kFovRowY, ow::kControlWidth, ow::kControlHeight};
  const bool hovered = ow::inside(rect, pointer_x, pointer_y);
  if (assets == nullptr) {
    canvas.draw_button(nullptr, rect, true, focused || hovered, fmt::format("FOV: {}", fov));
    return;
  }
  // Focus lights the track until the slider is selected, then the handle; hovering lights the
  // handle in either case.
  ow::draw_slider(canvas, *assets, rect, ow::handle_offset(state.position),
                  {focused && !state.selected, hovered || (focused && state.selected)},
                  fov_label(*assets, fov, rect.width));
}

}  // namespace loam::options_ui
