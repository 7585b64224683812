#pragma once

// The game menu layer of the overlay: the dimmed background, the open page with its buttons and
// rows, the reload notice and the status line.

#include <cstdint>

#include "gui/canvas.h"

namespace loam {

struct GameGui;

namespace game_menu {

void draw(Canvas& canvas, const GameGui& gui);
// Keeps the three option lists' scroll offsets inside their content for a GUI `gui_height` high, so
// that a window made taller never shows a list scrolled past its end.
void clamp_list_scrolls(GameGui& gui, std::uint32_t gui_height);

}  // namespace game_menu
}  // namespace loam
