/*
 * Handles the input and drawing of the mouse settings rows. Pointer drags and steps become a
 * position along a slider, which apply() converts into the stored setting, reporting whether it
 * changed. Sensitivity is stored as the position itself, while the wheel setting is a whole number
 * from -200 to 100 that is converted in both directions. draw_rows() reads the settings afresh on
 * each call; the state carried between calls is MouseSliderState, where begin_slider_drag()
 * records the slider that drag_slider() then follows.
 */
#include "gui/mouse_ui.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/power_of_ten.h"
#include "core/saturating.h"
#include "gui/option_widgets.h"
#include "gui/text_component.h"

namespace loam::mouse_ui {
namespace {

namespace ow = option_widgets;
using text_component::translate;

constexpr std::int32_t kSliderRowY = 35;
// Focus index of the last toggle: the sliders take 0 and 1, the toggles 2 to 4.
constexpr std::uint8_t kLastToggle = 4;

// Left edge of a slider. The offsets from the centre equal those of the toggles, so the columns
// line up: at a width of 320 the sliders start at 5 and 165.
std::int32_t slider_x(std::int32_t gui_width, MouseSlider kind) {
  return kind == MouseSlider::Sensitivity ? gui_width / 2 - 155 : gui_width / 2 + 5;
}

std::int16_t wheel_from_position(double position) {
  if (!std::isfinite(position)) return kMinWheel;
  // Divides the track into 301 equal parts, one for each wheel value. Position 0.5 gives
  // floor(150.5 - 200) = -50. The clamp holds the result in range before it is narrowed to 16
  // bits.
  const double v = std::floor(std::min(position, ow::kPositionCap) * 301.0 - 200.0);
  return static_cast<std::int16_t>(std::clamp(v, double{kMinWheel}, double{kMaxWheel}));
}

double wheel_position(std::int16_t v) {
  if (v <= kMinWheel) return 0.0;
  if (v >= kMaxWheel) return 1.0;
  // The added 0.5 aims at the middle of the value's part of the track, so that rounding errors do
  // not tip the way back into a neighbour. Value 0 gives 200.5 / 301, and wheel_from_position()
  // turns that into floor(0.5) = 0.
  return (static_cast<double>(v) + 200.0 + 0.5) / 301.0;
}

bool apply(MouseSlider kind, double position, VideoSettings& video) {
  if (kind == MouseSlider::Sensitivity) {
    // Only non-finite positions are replaced here. The range 0 to 1 comes from the callers, whose
    // pointer_position() clamps it.
    const double value = std::isfinite(position) ? position : 0.0;
    const bool changed = video.mouse_sensitivity != value;
    video.mouse_sensitivity = value;
    return changed;
  }
  const std::int16_t value = wheel_from_position(position);
  const bool changed = video.mouse_wheel_sensitivity != value;
  video.mouse_wheel_sensitivity = value;
  return changed;
}

struct Toggle {
  std::string_view key;
  std::string_view fallback;
  bool VideoSettings::*field;
  std::int32_t x_from_centre;
  std::int32_t y;
};
// The order sets the focus index: draw_rows() treats entry i as index i + 2.
constexpr Toggle kToggles[] = {
    {"options.discrete_mouse_scroll", "Discrete Scrolling", &VideoSettings::discrete_mouse_scroll, -155, 59},
    {"options.invertMouseX", "Invert X Axis", &VideoSettings::invert_mouse_x, 5, 59},
    {"options.invertMouseY", "Invert Y Axis", &VideoSettings::invert_mouse_y, -155, 83},
};

}  // namespace

bool begin_slider_drag(MouseSliderState& state, std::int32_t gui_width, std::int32_t pointer_x, MouseSlider kind,
                       VideoSettings& video) {
  // An enum variable can hold a value outside the two sliders; such a kind starts no drag and
  // leaves the state alone.
  if (kind > MouseSlider::WheelSensitivity) return false;
  state.selected = true;
  state.dragging = kind;
  return apply(kind, ow::pointer_position(pointer_x, slider_x(gui_width, kind)), video);
}

std::pair<bool, bool> drag_slider(MouseSliderState& state, std::int32_t gui_width, std::int32_t pointer_x,
                                  VideoSettings& video) {
  // The first flag says whether the movement belonged to a drag, even when the value stayed the
  // same, so a caller can tell an idle pointer from a drag without effect.
  if (!state.dragging) return {false, false};
  const MouseSlider kind = *state.dragging;
  if (kind > MouseSlider::WheelSensitivity) return {true, false};
  return {true, apply(kind, ow::pointer_position(pointer_x, slider_x(gui_width, kind)), video)};
}

bool step_slider(MouseSlider kind, bool up, VideoSettings& video) {
  const double d = up ? ow::kStep : -ow::kStep;
  if (kind == MouseSlider::Sensitivity) {
    double value = std::clamp(video.mouse_sensitivity + d, 0.0, 1.0);
    // std::clamp passes NaN through, so a stored NaN is caught here and becomes 0.
    if (!std::isfinite(value)) value = 0.0;
    const bool changed = video.mouse_sensitivity != value;
    video.mouse_sensitivity = value;
    return changed;
  }
  if (kind != MouseSlider::WheelSensitivity) return false;
  // The wheel is stepped in slider position rather than in wheel units. The lower bound is held
  // here, the upper one by wheel_from_position().
  return apply(kind, std::max(wheel_position(video.mouse_wheel_sensitivity) + d, 0.0), video);
}

std::string sensitivity_label(const GuiAssets* assets, double s, std::int32_t width) {
  const std::string_view label = translate(assets, "options.sensitivity", "Sensitivity");
  if (s == 0.0) return ow::generic_value(assets, label, translate(assets, "options.sensitivity.min", "*yawn*"), width);
  if (s == 1.0) {
    return ow::generic_value(assets, label, translate(assets, "options.sensitivity.max", "HYPERSPEED!!!"), width);
  }
  return ow::percent_value(assets, label, saturating_cast<std::int64_t>(s * 200.0), width);
}

std::string wheel_label(const GuiAssets* assets, std::int16_t v, std::int32_t width) {
  // The stored value is a hundredth of a power of ten: -200 shows 1%, 0 shows 100% and 100 shows
  // 1000%.
  const double factor = power_of_ten(static_cast<double>(v) / 100.0) * 100.0;
  return ow::percent_value(assets, translate(assets, "options.mouseWheelSensitivity", "Mouse Wheel Sensitivity"),
                           saturating_cast<std::int64_t>(std::round(factor)), width);
}

std::int32_t wheel_handle(std::int16_t v) {
  // The end values sit exactly on the ends of the travel, without the half-step offset. Between
  // them value 0 lands at 200.5 / 301 of the travel, about 94.6 of 142 pixels.
  if (v <= kMinWheel) return 0;
  if (v >= kMaxWheel) return ow::kHandleTravel;
  return saturating_cast<std::int32_t>((v + 200 + 0.5) / 301.0 * ow::kHandleTravel);
}

void draw_rows(const MouseSliderState& state, Canvas& canvas, const GuiAssets& assets, const VideoSettings& video,
               std::int32_t pointer_x, std::int32_t pointer_y, std::uint8_t focused) {
  const std::int32_t c = canvas.width / 2;
  for (const MouseSlider kind : {MouseSlider::Sensitivity, MouseSlider::WheelSensitivity}) {
    const PixelRect rect{slider_x(canvas.width, kind), kSliderRowY, ow::kControlWidth, ow::kControlHeight};
    const bool is_focused = focused == std::to_underlying(kind);
    const bool hovered = ow::inside(rect, pointer_x, pointer_y);
    const bool sensitivity = kind == MouseSlider::Sensitivity;
    const std::string text = sensitivity ? sensitivity_label(&assets, video.mouse_sensitivity, rect.width)
                                         : wheel_label(&assets, video.mouse_wheel_sensitivity, rect.width);
    const std::int32_t handle =
        sensitivity ? ow::handle_offset(video.mouse_sensitivity) : wheel_handle(video.mouse_wheel_sensitivity);
    ow::draw_slider(canvas, assets, rect, handle,
                    {is_focused && !state.selected, hovered || (is_focused && state.selected)}, text);
  }
  for (std::uint8_t i = 0; i < std::size(kToggles); ++i) {
    const Toggle& toggle = kToggles[i];
    const PixelRect rect{c + toggle.x_from_centre, toggle.y, ow::kControlWidth, ow::kControlHeight};
    const bool highlighted = ow::inside(rect, pointer_x, pointer_y) || focused == i + 2;
    const std::string text = ow::generic_value(
        &assets, translate(&assets, toggle.key, toggle.fallback),
        video.*toggle.field ? translate(&assets, "options.on", "ON") : translate(&assets, "options.off", "OFF"),
        rect.width);
    canvas.draw_button(&assets, rect, true, highlighted, text);
  }
  // Fails the build when a toggle is added or removed without moving kLastToggle: 3 toggles + 1 =
  // 4.
  static_assert(std::size(kToggles) + 1 == kLastToggle);
  canvas.draw_button(&assets, {c + 5, 83, ow::kControlWidth, ow::kControlHeight}, false, false,
                     translate(&assets, "options.allowCursorChanges", "Allow Cursor Changes"));
}

}  // namespace loam::mouse_ui
