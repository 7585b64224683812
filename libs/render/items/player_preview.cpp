#include "render/items/player_preview.h"

#include <algorithm>
#include <cmath>

#include "core/error.h"

namespace loam::player_preview {
namespace {

constexpr float kMinDoubleArea = 1e-6f;
constexpr float kInsideTolerance = -1e-6f;

std::uint32_t texel_index(float fraction, std::uint32_t size) {
  const float scaled = fraction * static_cast<float>(size);
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= static_cast<float>(size)) return size - 1;
  return std::min(static_cast<std::uint32_t>(scaled), size - 1);
}

std::uint32_t shaded_channel(std::uint8_t texel, float shade, float tint) {
  const float value = static_cast<float>(texel) * shade * tint;
  if (!(value > 0.0f)) return 0;
  if (value >= 255.0f) return 255;
  return static_cast<std::uint32_t>(value);
}

// The range [begin, end) of pixel indices along one axis that a span of coordinates can touch.
std::pair<std::int64_t, std::int64_t> pixel_range(float lo, float hi, std::int32_t clip_start, std::int32_t clip_size,
                                                  std::int32_t canvas_size) {
  const double first = std::max({0.0, static_cast<double>(clip_start), std::floor(static_cast<double>(lo))});
  const double last =
      std::min({static_cast<double>(canvas_size), static_cast<double>(clip_start) + static_cast<double>(clip_size),
                std::ceil(static_cast<double>(hi))});
  if (!(first < last)) return {0, 0};
  return {static_cast<std::int64_t>(first), static_cast<std::int64_t>(last)};
}

}  // namespace

void rasterize_triangle(Canvas& canvas, TextureView texture, std::span<float> depth, const ClipRect& clip,
                        const std::array<ScreenVertex, 3>& triangle, float shade, const Tint& tint, PixelHook* hook) {
  if (texture.width == 0 || texture.height == 0 ||
      texture.pixels.size() < static_cast<std::size_t>(texture.width) * texture.height * 4)
    fatal("rasterize_triangle: empty texture");
  if (clip.width > 0 && clip.height > 0 &&
      depth.size() < static_cast<std::size_t>(clip.width) * static_cast<std::size_t>(clip.height)) {
    fatal("rasterize_triangle: depth buffer shorter than the clip rectangle");
  }
  const auto& [x0, y0, u0, v0, d0] = triangle[0];
  const auto& [x1, y1, u1, v1, d1] = triangle[1];
  const auto& [x2, y2, u2, v2, d2] = triangle[2];
  const float area = (y2 - y0) * (x1 - x0) - (x2 - x0) * (y1 - y0);
  if (!(std::fabs(area) >= kMinDoubleArea)) return;

  const auto [row_begin, row_end] =
      pixel_range(std::min({y0, y1, y2}), std::max({y0, y1, y2}), clip.top, clip.height, canvas.height);
  const auto [col_begin, col_end] =
      pixel_range(std::min({x0, x1, x2}), std::max({x0, x1, x2}), clip.left, clip.width, canvas.width);
  if (row_begin >= row_end || col_begin >= col_end) return;

  for (std::int64_t row = row_begin; row < row_end; ++row) {
    const float py = static_cast<float>(row) + 0.5f;
    for (std::int64_t col = col_begin; col < col_end; ++col) {
      const float px = static_cast<float>(col) + 0.5f;
      const float b0 = ((py - y1) * (x2 - x1) - (px - x1) * (y2 - y1)) / area;
      const float b1 = ((py - y2) * (x0 - x2) - (px - x2) * (y0 - y2)) / area;
      const float b2 = 1.0f - b0 - b1;
      if (b0 < kInsideTolerance || b1 < kInsideTolerance || b2 < kInsideTolerance) continue;
      const float z = b0 * d0 + b1 * d1 + b2 * d2;
      const std::size_t slot = static_cast<std::size_t>(row - clip.top) * static_cast<std::size_t>(clip.width) +
                               static_cast<std::size_t>(col - clip.left);
      if (depth[slot] > z) continue;
      const float u = b0 * u0 + b1 * u1 + b2 * u2;
      const float v = b0 * v0 + b1 * v1 + b2 * v2;
      const std::uint32_t texel = texture.rgba_at(texel_index(u, texture.width), texel_index(v, texture.height));
      const std::uint32_t alpha = texel >> 24;
      if (alpha < kMinDrawnAlpha) continue;
      if (hook != nullptr)
        hook->on_pixel(static_cast<std::int32_t>(col), static_cast<std::int32_t>(row), u, v,
                       static_cast<std::uint8_t>(alpha));
      const std::uint32_t red = shaded_channel(static_cast<std::uint8_t>(texel), shade, tint.red);
      const std::uint32_t green = shaded_channel(static_cast<std::uint8_t>(texel >> 8), shade, tint.green);
      const std::uint32_t blue = shaded_channel(static_cast<std::uint8_t>(texel >> 16), shade, tint.blue);
      canvas.blend_pixel(static_cast<std::int32_t>(col), static_cast<std::int32_t>(row),
                         alpha << 24 | blue << 16 | green << 8 | red);
      depth[slot] = z;
    }
  }
}

}  // namespace loam::player_preview
