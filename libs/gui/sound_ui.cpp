/*
 * Lays out and draws the list of volume sliders and turns pointer and step input into new volumes.
 * The caller owns the `SoundListState` and the `Volumes` and passes them to each call. Rows have
 * fixed content positions, from which drawing and hit testing both subtract the same whole-pixel
 * scroll, so what is highlighted is what lies under the pointer. `begin_slider_drag` records the
 * slider that `drag_slider` then follows, and the functions that edit a volume report whether it
 * really changed.
 */
#include "gui/sound_ui.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "core/saturating.h"
#include "gui/option_widgets.h"
#include "gui/text_component.h"

namespace loam::sound_ui {
namespace {

namespace ow = option_widgets;
using text_component::translate;

// Row positions are window coordinates at scroll 0. The five slider pairs lie at 62, 87, 112, 137
// and 162, and the disabled rows continue at the same pitch from 187.
constexpr std::int32_t kMasterRowY = 37;
constexpr std::int32_t kFirstPairRowY = 62;
constexpr std::int32_t kRowPitch = 25;
constexpr std::int32_t kMasterWidth = 310;
constexpr std::int32_t kMasterTravel = 302;
constexpr std::uint8_t kSliderCount = static_cast<std::uint8_t>(kSoundCategoryCount);
// Divided in single precision and then widened, so it is the float nearest to 1/302 and differs
// slightly from the double quotient. One step is one pixel of the master slider's travel.
constexpr double kMasterStep = static_cast<double>(1.0f / 302.0f);

// Slider 0 has a row to itself and the others share rows in pairs: 1 and 2 give 62, 3 and 4 give
// 87, and 10 gives 62 + 25 * 4 = 162.
std::int32_t row_y(std::uint8_t slider) {
  return slider == 0 ? kMasterRowY : kFirstPairRowY + kRowPitch * ((slider - 1) / 2);
}

// Odd sliders take the left column and even ones the right. `control_at` repeats these offsets
// from the centre, so the two must change together.
PixelRect slider_rect(std::int32_t c, std::uint8_t slider, std::int32_t y) {
  if (slider == 0) return {c - 155, y, kMasterWidth, ow::kControlHeight};
  return {slider % 2 == 1 ? c - 155 : c + 5, y, ow::kControlWidth, ow::kControlHeight};
}

// The value is 0 at four pixels inside the slider's left edge: c - 151 for the left column and the
// master, c + 9 for the right column. On the master, x = c gives 151 / 302 = 0.5. Converting `x`
// to double first avoids integer overflow, and a pointer beyond either end is clamped.
double pointer_value(std::int32_t x, std::int32_t c, std::uint8_t slider) {
  if (slider == 0) return ow::unit_clamp((static_cast<double>(x) - c + 151) / kMasterTravel);
  const double offset = slider % 2 == 1 ? static_cast<double>(x) - c + 151 : static_cast<double>(x) - c - 9;
  return ow::unit_clamp(offset / ow::kHandleTravel);
}

// A button that is drawn but that `control_at` does not report. `row_y` uses the same coordinates
// as the slider rows.
struct DisabledButton {
  std::string_view key;
  std::string_view fallback;
  std::int32_t x_from_centre;
  std::int32_t row_y;
  std::int32_t width;
};
constexpr DisabledButton kDisabled[] = {
    {"options.audioDevice", "Sound Device", -155, 187, 310},
    {"options.showSubtitles", "Closed Captions", -155, 212, 150},
    {"options.directionalAudio", "Directional Audio", 5, 212, 150},
    {"options.musicFrequency", "Music Frequency", -155, 237, 150},
    {"options.musicToast", "Music Toast", 5, 237, 150},
};

}  // namespace

void draw(const SoundListState& state, Canvas& canvas, const GuiAssets& assets, const Volumes& volumes,
          std::int32_t pointer_x, std::int32_t pointer_y, std::optional<std::uint64_t> focused) {
  const std::int32_t w = canvas.width;
  const std::int32_t h = canvas.height;
  const std::int32_t lh = h - ow::kListChrome;
  // A window too low for any list draws nothing; it also keeps the unsigned height below from
  // wrapping.
  if (lh <= 0) return;
  const std::int32_t c = w / 2;
  const std::int32_t m = ow::whole_pixels(state.scroll);
  const std::optional<std::uint8_t> hovered = control_at(state, w, h, pointer_x, pointer_y);
  // Rows are drawn on a canvas of the list's own size, so a half-scrolled row is cut at the list's
  // edge and cannot cover what surrounds it.
  Canvas list(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(lh));
  // Goes from content to list coordinates. The subtraction is done in 64 bits and the sum
  // saturates, so an extreme scroll cannot wrap a row back into view.
  const auto list_y = [m](std::int32_t y) { return menu_draw::saturating_add(std::int64_t{y} - m, -ow::kListTop); };

  for (std::uint8_t i = 0; i < kSliderCount; ++i) {
    const PixelRect rect = slider_rect(c, i, list_y(row_y(i)));
    // An empty optional equals no index, so with no hover and no focus nothing is highlighted.
    const bool highlighted = hovered == i || focused == std::uint64_t{i};
    const double volume = volumes[i];
    const std::string text = slider_label(&assets, i, volume);
    ow::draw_slider(list, assets, rect, ow::handle_offset(volume, rect.width - ow::kHandleWidth),
                    {highlighted, highlighted}, text);
  }
  for (const DisabledButton& button : kDisabled) {
    ow::draw_row_button(list, assets,
                        {c + button.x_from_centre, list_y(button.row_y), button.width, ow::kControlHeight},
                        assets.button_disabled, false, translate(&assets, button.key, button.fallback));
  }
  canvas.draw_canvas(list, 0, ow::kListTop);

  if (lh < kContentHeight) {
    const std::int32_t thumb = ow::thumb_height(lh, kContentHeight);
    ow::draw_scrollbar(canvas, assets, c + ow::kScrollbarOffset, lh, thumb,
                       ow::thumb_top(lh, kContentHeight, thumb, m));
  }
}

std::optional<std::uint8_t> control_at(const SoundListState& state, std::int32_t w, std::int32_t h,
                                       std::int32_t pointer_x, std::int32_t pointer_y) {
  // Rows scrolled out under the top or bottom band must not react, although their positions would
  // still match.
  if (pointer_y < ow::kListTop || pointer_y >= h - ow::kListTop) return std::nullopt;
  const std::int32_t c = w / 2;
  const std::int64_t m = ow::whole_pixels(state.scroll);
  const std::int64_t x = pointer_x;
  const std::int64_t y = pointer_y;
  if (x >= c - 155 && x < c + 155 && y >= kMasterRowY - m && y < kMasterRowY + 20 - m) return 0;
  for (std::int32_t k = 0; k < 5; ++k) {
    // With no scroll, y = 90 misses the row at 62 and hits the one at 87 (k = 1), giving slider 3
    // on the left and 4 on the right. The ten pixels between the columns belong to neither.
    const std::int64_t top = kFirstPairRowY + kRowPitch * k - m;
    if (y < top || y >= top + ow::kControlHeight) continue;
    if (x >= c - 155 && x < c - 5) return static_cast<std::uint8_t>(2 * k + 1);
    if (x >= c + 5 && x < c + 155) return static_cast<std::uint8_t>(2 * k + 2);
  }
  return std::nullopt;
}

void scroll_to_control(SoundListState& state, std::int32_t h, std::uint8_t slider) {
  if (slider >= kSliderCount) return;
  ow::scroll_into_view(state.scroll, row_y(slider), h, kContentHeight);
}

namespace {

// Indexes without a check, so callers must have tested `slider`. A pointer that stays on the same
// x gives the same value and reports no change.
bool apply_pointer(std::int32_t w, std::int32_t pointer_x, std::uint8_t slider, Volumes& volumes) {
  const double value = pointer_value(pointer_x, w / 2, slider);
  const bool changed = volumes[slider] != value;
  volumes[slider] = value;
  return changed;
}

}  // namespace

// The press itself moves the volume to the pointer, before any drag.
bool begin_slider_drag(SoundListState& state, std::int32_t w, std::int32_t pointer_x, std::uint8_t slider,
                       Volumes& volumes) {
  if (slider >= kSliderCount) return false;
  state.dragged_slider = slider;
  state.armed = true;
  return apply_pointer(w, pointer_x, slider, volumes);
}

std::pair<bool, bool> drag_slider(SoundListState& state, std::int32_t w, std::int32_t h, std::int32_t pointer_x,
                                  std::int32_t pointer_y, Volumes& volumes) {
  // A slider drag takes precedence over the scrollbar and ignores `pointer_y`, so the pointer may
  // leave the row while dragging.
  if (state.dragged_slider && *state.dragged_slider < kSliderCount) {
    return {true, apply_pointer(w, pointer_x, *state.dragged_slider, volumes)};
  }
  if (state.scrollbar_dragging) {
    ow::drag_scrollbar(state.scroll, state.drag_last_y, pointer_y, h, kContentHeight);
    return {true, false};
  }
  return {false, false};
}

std::string slider_label(const GuiAssets* assets, std::uint8_t slider, double volume, std::int32_t width) {
  // An index past the end is given the last category's name, which keeps the lookup from throwing.
  const std::string name(
      sound_category_name(static_cast<SoundCategory>(std::min<std::uint8_t>(slider, kSliderCount - 1))));
  const std::string_view label = translate(assets, "soundCategory." + name, name);
  // Only exactly 0 counts as off: 0.004 is truncated to 0 but still goes through the percentage
  // branch.
  if (volume == 0.0) return ow::on_off_value(assets, label, false, width);
  return ow::percent_value(assets, label, saturating_cast<std::int64_t>(volume * 100.0), width);
}

bool step_slider(std::uint8_t slider, bool increase, Volumes& volumes) {
  if (slider >= kSliderCount) return false;
  const double step = slider == 0 ? kMasterStep : ow::kStep;
  const double before = volumes[slider];
  volumes[slider] = ow::unit_clamp(before + (increase ? step : -step));
  // At an end the clamp restores the old value, so raising a volume of 1.0 returns false.
  return volumes[slider] != before;
}

}  // namespace loam::sound_ui
