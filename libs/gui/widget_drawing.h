#pragma once

// GUI sprites in their three scalings, widget sprites, buttons and the glint marking of item icons;
// the canvas's sprite and widget operations draw with these rules.

#include <cstdint>

#include "gui/canvas.h"

namespace loam::menu_draw {

std::int32_t sprite_source_offset(bool nine_slice, bool stretch_inner, std::int32_t d, std::int32_t extent,
                                  std::int32_t sprite_extent, std::int32_t start_border, std::int32_t end_border);

}  // namespace loam::menu_draw
