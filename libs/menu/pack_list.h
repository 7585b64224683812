#pragma once

// One row of the two resource-pack lists.

#include <cstdint>
#include <string_view>

#include "gui/canvas.h"
#include "gui/menu_assets.h"

namespace loam::pack_list {

// A hovered row shows the icon of what a click does: select in the available list, unselect in the other.
void draw_row(Canvas& canvas, const GuiAssets* assets, PixelRect row, std::string_view label, bool selected,
              bool hovered, bool available);

}  // namespace loam::pack_list
