#pragma once

// The game menu layer of the overlay: the dimmed background, the open page with its buttons and
// rows, the reload notice and the status line.

#include "gui/canvas.h"

namespace loam {

struct GameGui;

namespace game_menu {

void draw(Canvas& canvas, const GameGui& gui);

}  // namespace game_menu
}  // namespace loam
