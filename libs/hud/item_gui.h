#pragma once

#include <cstdint>

#include "gui/canvas.h"
#include "gui/menu_assets.h"

namespace loam::item_gui {

// An icon cell (rows of 16 pixels) back as an RGBA image; the same as `game_ui::image_from_cells`.
GuiImage image_from_cells(std::uint32_t width, std::uint32_t height, const Canvas& source);

}  // namespace loam::item_gui
