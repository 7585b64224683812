#pragma once

// The "Music & Sound Options" list of the eleven volume sliders, for the menu and the in-game page.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "gui/canvas.h"
#include "gui/menu_assets.h"
#include "gui/option_widgets.h"
#include "gui/settings.h"

namespace loam {

using Volumes = std::array<double, kSoundCategoryCount>;

struct SoundListState {
  std::optional<std::uint8_t> dragged_slider;
  bool scrollbar_dragging = false;
  std::int32_t drag_last_y = 0;
  double scroll = 0;
  bool armed = false;
};

namespace sound_ui {

inline constexpr std::int32_t kContentHeight = 229;

void draw(const SoundListState& state, Canvas& canvas, const GuiAssets& assets, const Volumes& volumes,
          std::int32_t pointer_x, std::int32_t pointer_y, std::optional<std::uint64_t> focused);
std::optional<std::uint8_t> control_at(const SoundListState& state, std::int32_t w, std::int32_t h,
                                       std::int32_t pointer_x, std::int32_t pointer_y);
void scroll_to_control(SoundListState& state, std::int32_t h, std::uint8_t slider);
bool begin_slider_drag(SoundListState& state, std::int32_t w, std::int32_t pointer_x, std::uint8_t slider,
                       Volumes& volumes);
// (handled, changed)
std::pair<bool, bool> drag_slider(SoundListState& state, std::int32_t w, std::int32_t h, std::int32_t pointer_x,
                                  std::int32_t pointer_y, Volumes& volumes);
bool step_slider(std::uint8_t slider, bool increase, Volumes& volumes);
// "master: OFF" at exactly 0, else the label and the truncated percentage.
std::string slider_label(const GuiAssets* assets, std::uint8_t slider, double volume,
                         std::int32_t width = option_widgets::kWholeText);

}  // namespace sound_ui
}  // namespace loam
