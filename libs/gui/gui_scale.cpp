/*
 * Finds the whole scales that leave a window enough GUI pixels, cycles through them, and turns a
 * window size into a GUI size.
 */
#include "gui/gui_scale.h"

#include <algorithm>

#include "core/error.h"

namespace loam {
namespace gui_scale {
namespace {

constexpr std::uint32_t kMinGuiWidth = 320;
constexpr std::uint32_t kMinGuiHeight = 240;

bool fits(std::uint32_t width, std::uint32_t height, std::uint32_t scale) {
  return width / scale >= kMinGuiWidth && height / scale >= kMinGuiHeight;
}

}  // namespace

std::uint32_t auto_scale(std::uint32_t width, std::uint32_t height, std::uint32_t maximum, bool force_unicode_font) {
  std::uint32_t scale = 1;
  if (maximum != 1) {
    // A 1920 by 1080 window stops at 4, since 1080 / 5 is only 216. A `maximum` of 0 never equals
    // `i`, so only the fit ends the loop.
    for (std::uint32_t i = 2; fits(width, height, i); ++i) {
      scale = i;
      if (i == maximum) break;
    }
  }
  // Rounding goes up, so the result may exceed `maximum` or the largest fit: 3 becomes 4.
  if (force_unicode_font && scale % 2 == 1) ++scale;
  return scale;
}

std::uint32_t next_scale(std::uint32_t width, std::uint32_t height, std::uint32_t current) {
  std::uint32_t fit = 1;
  while (fits(width, height, fit + 1)) ++fit;
  return current < fit ? current + 1 : 0;
}

std::pair<std::uint32_t, std::uint32_t> scaled_size(std::uint32_t width, std::uint32_t height, std::uint32_t scale) {
  if (scale == 0) fatal("division by zero: GUI scale 0");
  // Rounds up so a partial GUI pixel still counts: 1366 at scale 4 gives 342. A zero side becomes
  // 1.
  const auto ceil_div = [scale](std::uint32_t v) { return std::max<std::uint32_t>(1, v / scale + (v % scale != 0)); };
  return {ceil_div(width), ceil_div(height)};
}

}  // namespace gui_scale

}  // namespace loam
