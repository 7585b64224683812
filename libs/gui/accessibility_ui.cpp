/*
 * Draws the scrolling two-column list of accessibility options and applies pointer drags and
 * keyboard steps to the settings. A control number from 0 to 5 ties everything together: it
 * indexes the key table and the place table, and picks the setting field and the label. Cells
 * whose key is not among the six are drawn as disabled buttons. Drawing, dragging and stepping
 * share one state object, which holds the scroll offset, the control under drag and the exact blur
 * handle position. The drag code acts on a drag already marked in that state and does not start
 * one itself.
 */
#include "gui/accessibility_ui.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "core/saturating.h"
#include "gui/option_widgets.h"
#include "gui/options_ui.h"
#include "gui/text_component.h"

namespace loam::accessibility_ui {
namespace {

namespace ow = option_widgets;
using text_component::translate;

// Lies outside the control numbers 0 to 5, so a lookup that finds nothing cannot be mistaken for a
// control.
constexpr std::uint8_t kNotLive = 255;
// Row r sits at y = 37 + 25 * r on the screen before scrolling, so row 5 is at 162.
constexpr std::int32_t kFirstRowY = 37;
constexpr std::int32_t kRowPitch = 25;
constexpr std::uint8_t kMaxBlurLevel = 10;

struct Cell {
  std::string_view key;
  std::string_view fallback;
  std::uint8_t control = kNotLive;
};

struct Row {
  Cell left;
  std::optional<Cell> right;
};

// Cells are live exactly when their key is one of the six controls' keys.
constexpr std::array<std::string_view, kControlCount> kControlKeys = {
    "options.viewBobbing",
    "options.fovEffectScale",
    "options.glintSpeed",
    "options.glintStrength",
    "options.accessibility.panorama_speed",
    "options.accessibility.menu_background_blurriness",
};

// The order matters beyond drawing: kPlaces holds y values worked out from these positions, and
// slider_label picks rows 6, 8 and 10 by index. Moving a row means changing both.
const std::array<Row, 13> kRows = {{
    {{"options.narrator", "Narrator"}, Cell{"options.controls", "Controls..."}},
    {{"options.showSubtitles", "Show Subtitles"}, Cell{"options.accessibility.high_contrast", "High Contrast"}},
    {{"options.accessibility.menu_background_blurriness", "Menu Background Blurriness"},
     Cell{"options.accessibility.text_background_opacity", "Text Background Opacity"}},
    {{"options.accessibility.text_background", "Text Background"}, Cell{"options.chat.opacity", "Chat Text Opacity"}},
    {{"options.chat.line_spacing", "Chat Line Spacing"}, Cell{"options.chat.delay", "Chat Delay"}},
    {{"options.notifications.display_time", "Notification Time"}, Cell{"options.viewBobbing", "View Bobbing"}},
    {{"options.screenEffectScale", "Distortion Effects"}, Cell{"options.fovEffectScale", "FOV Effects"}},
    {{"options.darknessEffectScale", "Darkness Effect"}, Cell{"options.damageTiltStrength", "Damage Tilt"}},
    {{"options.glintSpeed", "Glint Speed"}, Cell{"options.glintStrength", "Glint Strength"}},
    {{"options.hideLightningFlashes", "Hide Lightning Flashes"},
     Cell{"options.darkTavrinStudiosBackgroundColor", "Monochrome Logo"}},
    {{"options.accessibility.panorama_speed", "Panorama Scroll Speed"},
     Cell{"options.hideSplashTexts", "Hide Splash Texts"}},
    {{"options.accessibility.narrator_hotkey", "Narrator Hotkey"},
     Cell{"options.rotateWithMinecart", "Rotate with Minecart"}},
    {{"options.accessibility.high_contrast_block_outline", "High Contrast Block Outlines"}, std::nullopt},
}};

std::uint8_t live_control(std::string_view key) {
  for (std::uint8_t i = 0; i < kControlCount; ++i) {
    if (kControlKeys[i] == key) return i;
  }
  return kNotLive;
}

// Row y and column of each control.
struct Place {
  std::int32_t row_y;
  bool right;
};
// Indexed by control number and derived from the control's row in kRows. The blur slider, control
// 5, is in the left cell of row 2, hence y = 37 + 2 * 25 = 87.
constexpr std::array<Place, kControlCount> kPlaces = {
    {{162, true}, {187, true}, {237, false}, {237, true}, {287, false}, {87, false}}};

// c is the horizontal centre of the canvas. With c = 200 the left column starts at 45 and the
// right one at 205.
std::int32_t column_x(std::int32_t c, bool right) { return right ? c + 5 : c - 155; }

// The field of a 0..1 slider, const or not as the settings are; null for the other controls.
template <typename Video>
auto unit_setting(Video& video, std::uint8_t control) -> decltype(&video.glint_speed) {
  // Controls 0 and 5 have no field here because view bobbing is an on/off value and the blur is
  // stored as a whole level, not as a double.
  switch (control) {
    case 1: return &video.fov_effect_scale;
    case 2: return &video.glint_speed;
    case 3: return &video.glint_strength;
    case 4: return &video.panorama_speed;
    default: return nullptr;
  }
}

// Splits the slider into eleven equal steps for levels 0 to 10, so 0.5 gives floor(5.5) = 5. The
// right end is handled first, since 11 * 1.0 would give a level of 11.
std::uint8_t blur_level(double position) {
  if (position >= 1.0) return kMaxBlurLevel;
  return static_cast<std::uint8_t>(std::clamp(std::floor(11.0 * position), 0.0, 255.0));
}

double pointer_value(std::int32_t x, std::int32_t c, bool right) {
  // Both forms measure from 4 pixels inside the column's left edge: c + 5 + 4 on the right, c -
  // 155 + 4 on the left. The subtraction is done in double, so an extreme pointer position cannot
  // overflow.
  const double offset = right ? static_cast<double>(x) - c - 9 : static_cast<double>(x) - c + 151;
  return ow::unit_clamp(offset / ow::kHandleTravel);
}

}  // namespace

double menu_blur_position(std::uint8_t level) {
  if (level == 0) return 0.0;
  if (level >= kMaxBlurLevel) return 1.0;
  // The middle of a step maps back to the same level through blur_level: level 5 gives 5.5 / 11 =
  // 0.5, which reads as 5 again. The two end levels sit at the ends of the track instead.
  return (static_cast<double>(level) + 0.5) / 11.0;
}

void draw(const AccessibilityListState& state, Canvas& canvas, const GuiAssets& assets, const VideoSettings& video,
          std::int32_t pointer_x, std::int32_t pointer_y, std::uint8_t focused) {
  const std::int32_t w = canvas.width;
  const std::int32_t h = canvas.height;
  // The height left for the list between the fixed parts above and below. With nothing left, no
  // list or scrollbar is drawn.
  const std::int32_t lh = h - ow::kListChrome;
  if (lh <= 0) return;
  const std::int32_t c = w / 2;
  const std::int32_t m = ow::whole_pixels(state.scroll);
  // Without this test a row scrolled beneath the area above or below the list would still light up
  // under the pointer.
  const bool pointer_in_list = pointer_y >= ow::kListTop && pointer_y < h - ow::kListTop;
  // The rows go to a canvas of the viewport's size, which cuts off those partly scrolled out of
  // view.
  Canvas list(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(lh));

  const auto draw_cell = [&](const Cell& cell, std::int32_t row_y, bool right) {
    const std::int32_t x = column_x(c, right);
    // Two rectangles describe one cell: this one is in screen coordinates for the pointer test,
    // the next is shifted up by the list's top for drawing on the scratch canvas.
    const PixelRect screen_rect{x, menu_draw::saturating_add(row_y, -std::int64_t{m}), ow::kControlWidth,
                                ow::kControlHeight};
    const PixelRect rect{x, menu_draw::saturating_add(screen_rect.y, -ow::kListTop), ow::kControlWidth,
                         ow::kControlHeight};
    const std::uint8_t control = live_control(cell.key);
    // Disabled cells are ruled out first, so a focus value of 255 highlights nothing even though
    // it equals kNotLive.
    const bool highlighted = control != kNotLive &&
                             (focused == control || (pointer_in_list && ow::inside(screen_rect, pointer_x, pointer_y)));
    const std::string_view label = translate(&assets, cell.key, cell.fallback);
    switch (control) {
      case kNotLive: ow::draw_row_button(list, assets, rect, assets.button_disabled, false, label); break;
      case 0: {
        ow::draw_row_button(list, assets, rect, highlighted ? assets.button_highlighted : assets.button, true,
                            ow::on_off_value(&assets, label, video.view_bobbing, rect.width));
        break;
      }
      case kMenuBlurControl: {
        // During a drag the handle follows the pointer exactly, while the stored blur only moves
        // in whole levels. Otherwise the handle rests where the level puts it.
        const double position =
            state.dragged_control == kMenuBlurControl ? state.menu_blur_position : menu_blur_position(video.menu_blur);
        options_ui::draw_menu_blur_row(list, assets, rect, video.menu_blur, position, highlighted);
        break;
      }
      default: {
        // Only controls 1 to 4 get this far, and for those unit_setting does not return null.
        const double value = *unit_setting(video, control);
        ow::draw_slider(list, assets, rect, ow::handle_offset(value), {highlighted, highlighted},
                        slider_label(&assets, control, value, rect.width));
        break;
      }
    }
  };

  for (std::size_t r = 0; r < kRows.size(); ++r) {
    const std::int32_t row_y = kFirstRowY + kRowPitch * static_cast<std::int32_t>(r);
    draw_cell(kRows[r].left, row_y, false);
    if (kRows[r].right) draw_cell(*kRows[r].right, row_y, true);
  }
  canvas.draw_canvas(list, 0, ow::kListTop);

  if (lh < kContentHeight) {
    const std::int32_t thumb = ow::thumb_height(lh, kContentHeight);
    ow::draw_scrollbar(canvas, assets, c + ow::kScrollbarOffset, lh, thumb,
                       ow::thumb_top(lh, kContentHeight, thumb, m));
  }
}

std::string slider_label(const GuiAssets* assets, std::uint8_t control, double value, std::int32_t width) {
  // Controls 1, 2, 3 and 4 are found in row 6 right, row 8 left, row 8 right and row 10 left.
  // Other control numbers must not be passed in.
  const std::size_t row = control == 1 ? 6 : control == 4 ? 10 : 8;
  const Cell& cell = control == 2 || control == 4 ? kRows[row].left : *kRows[row].right;
  const std::string_view label = translate(assets, cell.key, cell.fallback);
  // Panorama Scroll Speed reads 0% where the others read OFF.
  if (control != 4 && value == 0.0) {
    return ow::generic_value(assets, label, translate(assets, "options.off", "OFF"), width);
  }
  return ow::percent_value(assets, label, saturating_cast<std::int64_t>(value * 100.0), width);
}

void scroll_to_control(AccessibilityListState& state, std::int32_t h, std::uint8_t control) {
  if (control >= kControlCount) return;
  // The unscrolled row position is passed, as the helper adjusts the scroll offset itself.
  ow::scroll_into_view(state.scroll, kPlaces[control].row_y, h, kContentHeight);
}

std::pair<bool, bool> drag_slider(AccessibilityListState& state, std::int32_t w, std::int32_t h, std::int32_t pointer_x,
                                  std::int32_t pointer_y, VideoSettings& video) {
  // A dragged control takes precedence over the scrollbar, so one pointer move never changes both.
  if (state.dragged_control != AccessibilityListState::kNone) {
    const std::uint8_t control = state.dragged_control;
    // View bobbing has no track to drag. The movement is still reported as handled, but no setting
    // changes.
    if (control == 0 || control >= kControlCount) return {true, false};
    const double value = pointer_value(pointer_x, w / 2, kPlaces[control].right);
    if (control == kMenuBlurControl) {
      // The exact position is kept for draw. The change flag below depends on the level alone, so
      // moving within one step reports no change.
      state.menu_blur_position = value;
      const std::uint8_t level = blur_level(value);
      const bool changed = level != video.menu_blur;
      video.menu_blur = level;
      return {true, changed};
    }
    double& setting = *unit_setting(video, control);
    const bool changed = setting != value;
    setting = value;
    return {true, changed};
  }
  if (state.scrollbar_dragging) {
    ow::drag_scrollbar(state.scroll, state.drag_last_y, pointer_y, h, kContentHeight);
    // Past the viewport's edges the list jumps to its end.
    if (pointer_y < ow::kListTop) state.scroll = 0;
    // The two edge jumps come after the relative drag so that they override the offset it
    // produced.
    if (pointer_y > h - ow::kListTop) state.scroll = ow::max_scroll(h, kContentHeight);
    return {true, false};
  }
  return {false, false};
}

bool step_control(AccessibilityListState& state, std::uint8_t control, bool increase, VideoSettings& video) {
  if (control == kMenuBlurControl) {
    const std::uint8_t before = video.menu_blur;
    // The arithmetic is done in int: one below level 0 is -1 and is held at 0, where an 8-bit
    // value would wrap to 255.
    const std::uint8_t level = increase ? static_cast<std::uint8_t>(std::min<int>(before + 1, kMaxBlurLevel))
                                        : static_cast<std::uint8_t>(std::max<int>(before - 1, 0));
    video.menu_blur = level;
    // Keeps the remembered handle position in line with the level chosen by keyboard.
    state.menu_blur_position = menu_blur_position(level);
    return level != before;
  }
  double* setting = unit_setting(video, control);
  if (setting == nullptr) return false;
  const double before = *setting;
  *setting = ow::unit_clamp(before + (increase ? ow::kStep : -ow::kStep));
  // A step against either end is clamped back to the old value and reports no change.
  return *setting != before;
}

}  // namespace loam::accessibility_ui
