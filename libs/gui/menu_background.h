#pragma once

// The menu background: the rotating title panorama with its overlay, and the blur over it.

#include <cstdint>
#include <span>

#include "core/error.h"
#include "gui/canvas.h"
#include "gui/gui_image.h"

namespace loam::menu_draw {

// The rotating title panorama over the whole canvas, then the overlay image. True when finished,
// false when cancelled; an error only when a band thread cannot be run.
Result<bool> draw_panorama(Canvas& canvas, std::span<const GuiImage> faces, const GuiImage& overlay, float angle,
                           const FrameCancelCheck& cancel);

// A box blur of radius min(amount, 10), three times over; alpha becomes 0xFF. False when cancelled.
bool blur_canvas(Canvas& canvas, std::uint8_t amount, const FrameCancelCheck& cancel);

}  // namespace loam::menu_draw
