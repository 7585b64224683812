/*
 * Measures styled lines and draws them in a box beside the cursor. The width and height of the
 * text decide the position first: right of the cursor, else left of it, and lifted when the bottom
 * would not fit. The background, the frame and the text are then painted in that order, each over
 * the last.
 */
#include "gui/tooltip.h"

#include <algorithm>

#include "gui/text_drawing.h"

namespace loam {
namespace {

constexpr std::int32_t kCursorGap = 12;
constexpr std::int32_t kBoxPadding = 12;
constexpr std::int32_t kLeftLimit = 5;
constexpr std::int32_t kLeftFallback = 4;
constexpr std::int32_t kBottomMargin = 3;
constexpr std::int32_t kLinePitch = 10;
constexpr std::int32_t kFirstLineGap = 2;
constexpr std::int32_t kOneLineHeight = 8;

}  // namespace

namespace menu {

// Sums in 64 bits and caps at the end, so very long lines cannot overflow.
std::int32_t widest_line(const GuiAssets* assets, std::span<const TooltipLine> lines, std::int32_t start) {
  std::int64_t widest = start;
  for (const TooltipLine& line : lines) {
    std::int64_t width = 0;
    for (const TextSpan& span : line) {
      for (std::size_t offset = 0; offset < span.text.size();) {
        width += menu_draw::glyph_advance(assets, menu_draw::next_char(span.text, offset)) + (span.style.bold ? 1 : 0);
      }
    }
    widest = std::max(widest, width);
  }
  return static_cast<std::int32_t>(std::min<std::int64_t>(widest, INT32_MAX));
}

}  // namespace menu

void draw_tooltip_lines(Canvas& canvas, const GuiAssets& assets, std::int32_t cursor_x, std::int32_t cursor_y,
                        std::span<const TooltipLine> lines) {
  using menu_draw::saturating_add;
  if (lines.empty()) return;
  const std::int32_t w = menu::widest_line(&assets, lines, 0);
  // Two lines give 20: the second starts at 12, after the extra gap, and is 8 high. The cap on the
  // count keeps the product within 32 bits.
  const std::int32_t h = lines.size() == 1
                             ? kOneLineHeight
                             : static_cast<std::int32_t>(std::min<std::size_t>(lines.size(), 1 << 20)) * kLinePitch;
  std::int32_t x = saturating_add(cursor_x, kCursorGap);
  // On a canvas 320 wide with the cursor at 300 and w = 50, 362 does not fit, so the text starts
  // at 300 - 50 - 12 = 238.
  if (std::int64_t{canvas.width} < std::int64_t{cursor_x} + w + kCursorGap) {
    const std::int64_t left = std::int64_t{cursor_x} - w - kCursorGap;
    x = left >= kLeftLimit ? static_cast<std::int32_t>(left) : kLeftFallback;
  }
  std::int32_t y = saturating_add(cursor_y, -kCursorGap);
  if (std::int64_t{canvas.height} < std::int64_t{y} + h + kBottomMargin) y = canvas.height - h - kBottomMargin;
  const PixelRect box{x - kBoxPadding, y - kBoxPadding, saturating_add(w, 2 * kBoxPadding), h + 2 * kBoxPadding};
  canvas.draw_gui_sprite(assets.tooltip_background.image, box, assets.tooltip_background.scaling);
  canvas.draw_gui_sprite(assets.tooltip_frame.image, box, assets.tooltip_frame.scaling);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Lines start at y, y + 12, y + 22 and so on.
    const std::int64_t line_y =
        i == 0 ? y : std::int64_t{y} + kFirstLineGap + kLinePitch * static_cast<std::int64_t>(i);
    if (line_y > INT32_MAX) break;
    canvas.draw_styled_line(&assets, x, static_cast<std::int32_t>(line_y), lines[i], 255);
  }
}

}  // namespace loam
