#pragma once

// The pieces every option row module draws with: the slider look, the list scrollbar's thumb and the
// pointer-to-position rule of a 150-wide slider. Coordinates are GUI pixels.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "gui/canvas.h"
#include "gui/menu_assets.h"

namespace loam::option_widgets {

inline constexpr std::int32_t kControlWidth = 150;
inline constexpr std::int32_t kControlHeight = 20;
inline constexpr std::int32_t kHandleWidth = 8;
inline constexpr std::int32_t kHandleTravel = 142;
inline constexpr std::int32_t kLabelDrop = 6;
inline constexpr std::int32_t kListTop = 33;
inline constexpr std::int32_t kListChrome = 66;
inline constexpr std::int32_t kScrollbarOffset = 163;
inline constexpr std::int32_t kScrollbarWidth = 6;
inline constexpr std::uint32_t kLiveLabel = 0xFFFFFF;
inline constexpr std::uint32_t kDisabledLabel = 0xA0A0A0;
// One keyboard step of a 142-pixel slider, divided in single precision.
inline constexpr double kStep = static_cast<double>(1.0f / 142.0f);
// Sliders whose value is a count of steps cap their position just below 1.
inline constexpr double kPositionCap = static_cast<double>(0.99999f);

struct SliderLook {
  bool track_highlighted = false;
  bool handle_highlighted = false;
};

// Track over the rectangle, the 8 by 20 handle at x + handle, the label centred in white.
void draw_slider(Canvas& canvas, const GuiAssets& assets, PixelRect rect, std::int32_t handle, SliderLook look,
                 std::string_view label);
// A plain button sprite with its label centred at (x + width / 2, y + 6): white when live, grey when disabled.
void draw_row_button(Canvas& canvas, const GuiAssets& assets, PixelRect rect, const GuiImage& sprite, bool live,
                     std::string_view label);

// Inside the rectangle: x and y inclusive at the start, exclusive at the end.
bool inside(PixelRect rect, std::int32_t x, std::int32_t y);

// The pointer's position on a slider whose left edge is `left` and whose handle travels `travel`
// pixels: (x - left - 4) / travel clamped to [0, 1], not-finite as 0.
double pointer_position(std::int32_t x, std::int32_t left, std::int32_t travel = kHandleTravel);
// clamp(value, 0, 1) with a not-finite value as 0.
double unit_clamp(double value);
// trunc(travel x position) as a handle offset.
std::int32_t handle_offset(double position, std::int32_t travel = kHandleTravel);

// The scroll offset as whole pixels: truncated, saturated, NaN as 0.
std::int32_t whole_pixels(double offset);
// The thumb height of a list scrollbar: 32 when viewport^2 < 32 x content, else
// min(viewport^2 / content, viewport - 8).
std::int32_t thumb_height(std::int32_t viewport, std::int32_t content);
// The thumb's top for a list of `content` pixels shown in `viewport` pixels from y = 33 at whole offset m.
std::int32_t thumb_top(std::int32_t viewport, std::int32_t content, std::int32_t thumb, std::int32_t m);
void draw_scrollbar(Canvas& canvas, const GuiAssets& assets, std::int32_t x, std::int32_t viewport, std::int32_t thumb,
                    std::int32_t thumb_y);

// Scrolls a list so that a 20-high control at list position `row_y` lies inside the viewport of a
// screen `h` high, then clamps the offset to [0, max(0, content - viewport)].
void scroll_into_view(double& scroll, std::int32_t row_y, std::int32_t h, std::int32_t content);
// The largest scroll offset of a list.
double max_scroll(std::int32_t h, std::int32_t content);
// One pointer move of a held list scrollbar: the offset follows the pointer's travel, scaled so
// that the thumb's travel covers the whole list.
void drag_scrollbar(double& scroll, std::int32_t& last_y, std::int32_t pointer_y, std::int32_t h, std::int32_t content);

// The width of no control: the text is given whole.
inline constexpr std::int32_t kWholeText = INT32_MAX;

// `templ` filled with the label and then the values, for a control `width` wide (two pixels spare on
// either side, as every widget label). When it does not fit, the label is shortened with "..." and
// the values stay whole: they are what the player reads the control for.
std::string fill_fitted(const GuiAssets* assets, std::string_view templ, std::string_view label,
                        std::span<const std::string_view> values, std::int32_t width);

// translate(key, fallback) with "%s" arguments filled in, fitted to a control `width` wide.
std::string generic_value(const GuiAssets* assets, std::string_view label, std::string_view value,
                          std::int32_t width = kWholeText);
std::string percent_value(const GuiAssets* assets, std::string_view label, std::int64_t percent,
                          std::int32_t width = kWholeText);
// "options.on.composed" "%s: ON" or "options.off.composed" "%s: OFF" with the label.
std::string on_off_value(const GuiAssets* assets, std::string_view label, bool on, std::int32_t width = kWholeText);

}  // namespace loam::option_widgets
