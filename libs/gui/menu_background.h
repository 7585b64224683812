#pragma once

// The menu background: the rotating title panorama with its overlay, and the blur over it.

#include <cstdint>
#include <span>

#include "core/error.h"
#include "gui/canvas.h"
#include "gui/frame_bands.h"
#include "gui/gui_image.h"

namespace loam::menu_draw {

// The rotating title panorama over the whole canvas, then the overlay image. True when finished,
// false when cancelled; an error only when a band thread cannot be run. The rays are drawn in the
// panorama's own bands; the overlay image is laid in bands of rows on the threads of `crew`.
Result<bool> draw_panorama(Canvas& canvas, std::span<const GuiImage> faces, const GuiImage& overlay, float angle,
                           const FrameCancelCheck& cancel, frame_bands::Crew& crew);
// The same on a crew of this call's own, joined before it returns.
Result<bool> draw_panorama(Canvas& canvas, std::span<const GuiImage> faces, const GuiImage& overlay, float angle,
                           const FrameCancelCheck& cancel);

// A box blur of radius min(amount, 10), three times over; alpha becomes 0xFF. False when cancelled,
// the canvas then left as it was. Its passes run in bands of rows on the threads of `crew`; the
// pixels are the same for any count.
bool blur_canvas(Canvas& canvas, std::uint8_t amount, const FrameCancelCheck& cancel, frame_bands::Crew& crew);
// The same on a crew of this call's own, joined before it returns.
bool blur_canvas(Canvas& canvas, std::uint8_t amount, const FrameCancelCheck& cancel);

// The threads a canvas of this size is split over when `threads` are offered: one below the size at
// which the panorama starts its bands, where starting threads would cost more than they save.
std::uint32_t frame_threads_for(std::uint32_t width, std::uint32_t height, std::uint32_t threads);

}  // namespace loam::menu_draw
