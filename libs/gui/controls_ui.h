/*
 * Declares the free functions that label and draw the controls rows, and the slider state that the
 * Sprint Window functions share. begin_sprint_drag and drag_sprint_slider take that state and the
 * video settings by mutable reference, so either call may change both. draw_sprint_row takes the
 * two as const and works from what the drag calls left there.
 */
#pragma once

// The controls screen's rows: the toggle/hold labels, the disabled rows and the Sprint Window slider.

#include <cstdint>
#include <string>
#include <utility>

#include "gui/canvas.h"
#include "gui/menu_assets.h"
#include "gui/option_widgets.h"
#include "gui/settings.h"

namespace loam {

// The caller keeps this object between calls, since the functions receive it by reference. A fresh
// one is neither dragging nor selected.
struct SprintWindowSliderState {
  bool dragging = false;
  bool selected = false;
};

namespace controls_ui {

inline constexpr std::uint8_t kMaxSprintWindow = 10;

// The toggle-or-hold rows, in the screen's order.
enum class ToggleHoldRow : std::uint8_t { Sneak = 0, Sprint = 1, Attack = 2, Use = 3 };

std::string toggle_hold_label(ToggleHoldRow row, const GuiAssets* assets, const VideoSettings& video,
                              std::int32_t width = option_widgets::kWholeText);
void draw_rows(Canvas& canvas, const GuiAssets& assets);
bool begin_sprint_drag(SprintWindowSliderState& state, std::int32_t gui_width, std::int32_t pointer_x,
                       VideoSettings& video);
// (consumed, changed)
std::pair<bool, bool> drag_sprint_slider(SprintWindowSliderState& state, std::int32_t gui_width, std::int32_t pointer_x,
                                         VideoSettings& video);
std::string sprint_window_label(const GuiAssets* assets, std::uint8_t sprint_window,
                                std::int32_t width = option_widgets::kWholeText);
void draw_sprint_row(const SprintWindowSliderState& state, Canvas& canvas, const GuiAssets& assets,
                     const VideoSettings& video, std::int32_t pointer_x, std::int32_t pointer_y, bool focused);

}  // namespace controls_ui
}  // namespace loam
