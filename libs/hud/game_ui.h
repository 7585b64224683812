#pragma once

#include <cstdint>

#include "gui/canvas.h"
#include "gui/menu_assets.h"

namespace loam::game_ui {

// A 16 by 16 isometric cube at (x, y): the top face and two shaded side faces.
void draw_block_icon(Canvas& canvas, std::int32_t x, std::int32_t y, const GuiImage& top, const GuiImage& side,
                     bool grass_tint);

// The top-left width by height pixels of a canvas read with rows of 16 pixels, as an RGBA image.
GuiImage image_from_cells(std::uint32_t width, std::uint32_t height, const Canvas& source);

}  // namespace loam::game_ui
