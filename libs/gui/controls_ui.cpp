/*
 * Draws rows of the controls screen, words their labels, and turns pointer positions into the
 * sprint window. The value itself lives in the video settings, while the slider state tells
 * whether it is being dragged or is selected. A press goes through begin_sprint_drag, which sets
 * the value at once; later moves count only while that drag is on.
 */
#include "gui/controls_ui.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/saturating.h"
#include "gui/option_widgets.h"
#include "gui/text_component.h"

namespace loam::controls_ui {
namespace {

namespace ow = option_widgets;
using text_component::translate;

constexpr std::int32_t kSprintRowY = 107;

struct Action {
  std::string_view key;
  std::string_view fallback;
  bool VideoSettings::*field;
};
// Indexed by the value of ToggleHoldRow, so the order here must follow it.
constexpr Action kActions[] = {
    {"key.sneak", "Sneak", &VideoSettings::toggle_sneak},
    {"key.sprint", "Sprint", &VideoSettings::toggle_sprint},
    {"key.attack", "Attack/Destroy", &VideoSettings::toggle_attack},
    {"key.use", "Use Item/Place Block", &VideoSettings::toggle_use},
};

struct DisabledRow {
  std::string_view key;
  std::string_view fallback;
  std::int32_t x_from_centre;
  std::int32_t y;
};
constexpr DisabledRow kDisabledRows[] = {
    {"controls.keybinds", "Key Binds...", 5, 35},
    {"options.autoJump", "Auto-Jump", -155, 107},
    {"options.quitShortcuts", "Quit Shortcuts", -155, 131},
    {"options.operatorItemsTab", "Operator Items Tab", 5, 131},
};

// Drawing and pointer handling share this x, so the drag functions need the width of the drawn
// canvas. A width of 320 gives 165.
std::int32_t sprint_x(std::int32_t gui_width) { return gui_width / 2 + 5; }

// Cuts the track into elevenths: 0.5 gives floor(5.5), so 5, and anything below 1/11 gives 0.
// position must not be negative, as converting -1.0 to the unsigned type is undefined. Returns
// whether the stored value changed.
bool apply(double position, VideoSettings& video) {
  const double capped = std::min(position, ow::kPositionCap);
  const auto v = static_cast<std::uint8_t>(std::min(std::floor(capped * 11.0), double{kMaxSprintWindow}));
  const bool changed = video.sprint_window != v;
  video.sprint_window = v;
  return changed;
}

}  // namespace

std::string toggle_hold_label(ToggleHoldRow row, const GuiAssets* assets, const VideoSettings& video,
                              std::int32_t width) {
  // A row value past the table takes the last action instead of reading outside it.
  const Action& action = kActions[std::min<std::size_t>(std::to_underlying(row), std::size(kActions) - 1)];
  const bool toggle = video.*action.field;
  return ow::generic_value(
      assets, translate(assets, action.key, action.fallback),
      toggle ? translate(assets, "options.key.toggle", "Toggle") : translate(assets, "options.key.hold", "Hold"),
      width);
}

void draw_rows(Canvas& canvas, const GuiAssets& assets) {
  const std::int32_t c = canvas.width / 2;
  for (const DisabledRow& row : kDisabledRows) {
    canvas.draw_button(&assets, {c + row.x_from_centre, row.y, ow::kControlWidth, ow::kControlHeight}, false, false,
                       translate(&assets, row.key, row.fallback));
  }
}

bool begin_sprint_drag(SprintWindowSliderState& state, std::int32_t gui_width, std::int32_t pointer_x,
                       VideoSettings& video) {
  state.dragging = true;
  state.selected = true;
  return apply(ow::pointer_position(pointer_x, sprint_x(gui_width)), video);
}

// The first result tells whether a drag is on, the second whether the value changed: a move within
// one step gives {true, false}.
std::pair<bool, bool> drag_sprint_slider(SprintWindowSliderState& state, std::int32_t gui_width, std::int32_t pointer_x,
                                         VideoSettings& video) {
  if (!state.dragging) return {false, false};
  return {true, apply(ow::pointer_position(pointer_x, sprint_x(gui_width)), video)};
}

std::string sprint_window_label(const GuiAssets* assets, std::uint8_t v, std::int32_t width) {
  const std::string value =
      v == 0 ? std::string(translate(assets, "options.off", "OFF"))
             : text_component::format_args(translate(assets, "options.value", "%s"), {fmt::format("{}", v)});
  return ow::generic_value(assets, translate(assets, "options.sprintWindow", "Sprint Window"), value, width);
}

void draw_sprint_row(const SprintWindowSliderState& state, Canvas& canvas, const GuiAssets& assets,
                     const VideoSettings& video, std::int32_t pointer_x, std::int32_t pointer_y, bool focused) {
  const PixelRect rect{sprint_x(canvas.width), kSprintRowY, ow::kControlWidth, ow::kControlHeight};
  const std::uint8_t v = video.sprint_window;
  // Between the ends the handle sits in the middle of its step: 5 gives 5.5 / 11, half the travel,
  // and apply turns 0.5 back into 5.
  const std::int32_t handle = v == 0 ? 0
                              : v >= kMaxSprintWindow
                                  ? ow::kHandleTravel
                                  : saturating_cast<std::int32_t>((v + 0.5) / 11.0 * ow::kHandleTravel);
  const std::string text = sprint_window_label(&assets, v, rect.width);
  // Focus sets the first flag until the slider is selected and the second from then on; a pointer
  // inside the rectangle sets the second too.
  ow::draw_slider(canvas, assets, rect, handle,
                  {focused && !state.selected, ow::inside(rect, pointer_x, pointer_y) || (focused && state.selected)},
                  text);
}

}  // namespace loam::controls_ui
