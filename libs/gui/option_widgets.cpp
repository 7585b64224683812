/*
 * Provides the shared parts of option rows: drawing sliders, buttons and scrollbars, converting
 * between pointer pixels and positions, scrolling lists, and fitting label texts into a width. The
 * scroll functions work on values the caller owns and keep the offset between 0 and max_scroll().
 * The text functions all end in fill_fitted(), which shortens the label and leaves the value
 * whole. Sums that could leave 32 bits are saturated or computed in 64 bits.
 */
#include "gui/option_widgets.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/saturating.h"
#include "gui/text_component.h"
#include "gui/text_drawing.h"

namespace loam::option_widgets {

using menu_draw::saturating_add;

// The handle is an offset from the track's left edge, not a canvas position. Drawing order
// matters: the knob covers the track and the label covers both.
void draw_slider(Canvas& canvas, const GuiAssets& assets, PixelRect rect, std::int32_t handle, SliderLook look,
                 std::string_view label) {
  const GuiSprite& track = look.track_highlighted ? assets.slider_highlighted : assets.slider;
  const GuiSprite& knob = look.handle_highlighted ? assets.slider_handle_highlighted : assets.slider_handle;
  canvas.draw_gui_sprite(track.image, rect, track.scaling);
  canvas.draw_gui_sprite(knob.image, {saturating_add(rect.x, handle), rect.y, kHandleWidth, kControlHeight},
                         knob.scaling);
  canvas.draw_centered_text(&assets, saturating_add(rect.x, rect.width / 2), saturating_add(rect.y, kLabelDrop),
                            menu_draw::widget_label(&assets, label, rect.width), kLiveLabel);
}

void draw_row_button(Canvas& canvas, const GuiAssets& assets, PixelRect rect, const GuiImage& sprite, bool live,
                     std::string_view label) {
  canvas.draw_widget_sprite(sprite, rect);
  canvas.draw_centered_text(&assets, saturating_add(rect.x, rect.width / 2), saturating_add(rect.y, kLabelDrop),
                            menu_draw::widget_label(&assets, label, rect.width), live ? kLiveLabel : kDisabledLabel);
}

// Right and bottom edges are outside, so adjoining rectangles do not both claim a pixel, and an
// empty rectangle contains nothing. The 64-bit sums keep a rectangle near the integer limit from
// overflowing.
bool inside(PixelRect rect, std::int32_t x, std::int32_t y) {
  return std::int64_t{x} >= rect.x && std::int64_t{x} < std::int64_t{rect.x} + rect.width &&
         std::int64_t{y} >= rect.y && std::int64_t{y} < std::int64_t{rect.y} + rect.height;
}

double unit_clamp(double value) {
  // Infinities become 0 as well, so positive infinity does not end up at 1. NaN has to be caught
  // here because std::clamp would return it unchanged.
  if (!std::isfinite(value)) return 0.0;
  return std::clamp(value, 0.0, 1.0);
}

double pointer_position(std::int32_t x, std::int32_t left, std::int32_t travel) {
  // Pixel left + 4 is position 0. With left 165 and travel 142, a pointer at x 240 gives 71 / 142
  // = 0.5.
  return unit_clamp((static_cast<double>(x) - static_cast<double>(left) - 4.0) / static_cast<double>(travel));
}

std::int32_t handle_offset(double position, std::int32_t travel) {
  return saturating_cast<std::int32_t>(static_cast<double>(travel) * position);
}

std::int32_t whole_pixels(double offset) { return saturating_cast<std::int32_t>(offset); }

// The thumb takes the share of the viewport that the viewport takes of the content, but at least
// 32 pixels. A viewport of 200 over content of 800 gives 40000 / 800 = 50; over content of 2000 it
// would be 20, so 32 is used.
std::int32_t thumb_height(std::int32_t viewport, std::int32_t content) {
  const std::int64_t square = std::int64_t{viewport} * viewport;
  if (square < std::int64_t{32} * content) return 32;
  return static_cast<std::int32_t>(std::min<std::int64_t>(square / content, std::int64_t{viewport} - 8));
}

// Maps m from 0..range onto the thumb's travel. With viewport 200, content 800 and thumb 50, m =
// 300 puts the thumb 150 * 300 / 600 = 75 pixels below kListTop. Content that fits leaves it at
// the top.
std::int32_t thumb_top(std::int32_t viewport, std::int32_t content, std::int32_t thumb, std::int32_t m) {
  const std::int64_t travel = std::int64_t{viewport} - thumb;
  const std::int64_t range = std::int64_t{content} - viewport;
  if (range <= 0) return kListTop;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(kListTop + travel * m / range, INT32_MIN, INT32_MAX));
}

void draw_scrollbar(Canvas& canvas, const GuiAssets& assets, std::int32_t x, std::int32_t viewport, std::int32_t thumb,
                    std::int32_t thumb_y) {
  canvas.draw_gui_sprite(assets.scroller_background.image, {x, kListTop, kScrollbarWidth, viewport},
                         assets.scroller_background.scaling);
  canvas.draw_gui_sprite(assets.scroller.image, {x, thumb_y, kScrollbarWidth, thumb}, assets.scroller.scaling);
}

// Content that fits the viewport gives 0, which makes the clamps in the scroll functions pin the
// offset to the top.
double max_scroll(std::int32_t h, std::int32_t content) {
  const std::int64_t viewport = std::max<std::int64_t>(std::int64_t{h} - kListChrome, 0);
  return static_cast<double>(std::max<std::int64_t>(content - viewport, 0));
}

// Moves the offset by just as much as the row sticks out above kListTop or below h - kListTop; a
// row fully in view leaves it unmoved apart from the final clamp.
void scroll_into_view(double& scroll, std::int32_t row_y, std::int32_t h, std::int32_t content) {
  const std::int64_t t = std::int64_t{row_y} - whole_pixels(scroll);
  const std::int64_t bottom = std::int64_t{h} - kListTop;
  if (t < kListTop) scroll -= static_cast<double>(kListTop - t);
  if (t + kControlHeight > bottom) scroll += static_cast<double>(t + kControlHeight - bottom);
  scroll = std::clamp(scroll, 0.0, max_scroll(h, content));
}

void drag_scrollbar(double& scroll, std::int32_t& last_y, std::int32_t pointer_y, std::int32_t h,
                    std::int32_t content) {
  const std::int32_t viewport = std::max<std::int32_t>(saturating_add(h, -kListChrome), 0);
  const std::int32_t thumb = viewport > 0 ? thumb_height(viewport, content) : 0;
  const double top = max_scroll(h, content);
  const std::int32_t travel = viewport - thumb;
  // A travel below 2 is replaced by 1, which keeps the division below away from zero and negative
  // values.
  const double d = travel >= 2 ? static_cast<double>(travel) : 1.0;
  // One pointer pixel scrolls by the ratio of scroll range to thumb travel, and by at least 1.
  // With viewport 200 and content 800 the ratio is 600 / 150 = 4, so a 10-pixel drag scrolls 40.
  const double moved = static_cast<double>(std::int64_t{pointer_y} - last_y) * std::max(1.0, top / d);
  scroll = std::clamp(scroll + moved, 0.0, top);
  // Each call measures from the previous pointer position, so this is updated even when the clamp
  // swallowed the movement.
  last_y = pointer_y;
}

// Fills the template with the label first and the values after it. If the result is too wide, it
// measures the text with an empty label and fits the label into the room that remains. If a width
// of 150 leaves 146 and the bare text takes 30, the label gets 116.
std::string fill_fitted(const GuiAssets* assets, std::string_view templ, std::string_view label,
                        std::span<const std::string_view> values, std::int32_t width) {
  constexpr std::int32_t kInset = 2;
  std::vector<std::string_view> args{label};
  args.insert(args.end(), values.begin(), values.end());
  std::string whole = text_component::format_args(templ, args);
  if (width == kWholeText) return whole;
  const std::int32_t room = std::max(0, saturating_add(width, -2 * kInset));
  if (menu_draw::text_width(assets, whole) <= room || label.empty()) return whole;
  // What the template and the values take is the same whatever the label; the label gets the rest.
  args.front() = {};
  const std::string bare = text_component::format_args(templ, args);
  if (bare == whole) return whole;  // a template that shows no label
  std::string shortened =
      menu::fit_label(assets, label, saturating_add(room, -std::int64_t{menu_draw::text_width(assets, bare)}));
  // "Weather Effect..." rather than "Weather Effect ...".
  if (shortened.ends_with("...")) {
    std::size_t cut = shortened.size() - 3;
    while (cut > 0 && shortened[cut - 1] == ' ') --cut;
    shortened.erase(cut, shortened.size() - 3 - cut);
  }
  // The arguments are views, so `shortened` has to stay alive until the formatting below is done.
  args.front() = shortened;
  return text_component::format_args(templ, args);
}

std::string generic_value(const GuiAssets* assets, std::string_view label, std::string_view value, std::int32_t width) {
  const std::string_view values[] = {value};
  return fill_fitted(assets, text_component::translate(assets, "options.generic_value", "%s: %s"), label, values,
                     width);
}

std::string percent_value(const GuiAssets* assets, std::string_view label, std::int64_t percent, std::int32_t width) {
  const std::string digits = fmt::format("{}", percent);
  const std::string_view values[] = {digits};
  return fill_fitted(assets, text_component::translate(assets, "options.percent_value", "%s: %s%%"), label, values,
                     width);
}

// The state is part of the template's own wording here, so no value is passed and the label is the
// single argument.
std::string on_off_value(const GuiAssets* assets, std::string_view label, bool on, std::int32_t width) {
  const std::string_view templ = on ? text_component::translate(assets, "options.on.composed", "%s: ON")
                                    : text_component::translate(assets, "options.off.composed", "%s: OFF");
  return fill_fitted(assets, templ, label, {}, width);
}

}  // namespace loam::option_widgets
