#pragma once

// The tooltip box beside the GUI cursor, shared by the menu's save-folder hint and the in-game
// item tooltips.

#include <cstdint>
#include <span>
#include <vector>

#include "gui/canvas.h"
#include "gui/menu_assets.h"
#include "gui/text_component.h"

namespace loam {

using TooltipLine = std::vector<TextSpan>;

// Lines of styled spans in a box next to (cursor_x, cursor_y), kept inside the canvas. Nothing for
// no lines.
void draw_tooltip_lines(Canvas& canvas, const GuiAssets& assets, std::int32_t cursor_x, std::int32_t cursor_y,
                        std::span<const TooltipLine> lines);

namespace menu {
// The largest of `start` and each line's width: glyph advances, plus 1 per character of a bold span.
std::int32_t widest_line(const GuiAssets* assets, std::span<const TooltipLine> lines, std::int32_t start);
}  // namespace menu

}  // namespace loam
