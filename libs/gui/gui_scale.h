#pragma once

// The GUI scale rule and the scaled GUI size, shared by the menu and the in-game interface.

#include <cstdint>
#include <utility>

namespace loam::gui_scale {

// The largest whole scale that still leaves 320 by 240 GUI pixels, bounded by `maximum` (0: none),
// made even for the forced Unicode font.
std::uint32_t auto_scale(std::uint32_t width, std::uint32_t height, std::uint32_t maximum, bool force_unicode_font);
// The `gui_scale` setting after the current one: 0, 1, ..., the largest fitting scale, 0.
std::uint32_t next_scale(std::uint32_t width, std::uint32_t height, std::uint32_t current);
// The GUI size of a window at a scale; the scale is never 0.
std::pair<std::uint32_t, std::uint32_t> scaled_size(std::uint32_t width, std::uint32_t height, std::uint32_t scale);

}  // namespace loam::gui_scale
