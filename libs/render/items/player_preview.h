#pragma once

// Software triangle drawing for the inventory player preview and the GUI item icons: nearest
// texel, a depth buffer, flat shade and tint, no perspective correction and no filtering.

#include <array>
#include <cstdint>
#include <span>

#include "gui/canvas.h"
#include "gui/gui_image.h"
#include "resources/png.h"

namespace loam {

// A corner in canvas pixels (y down); u, v as fractions of the texture; a larger depth is nearer.
struct ScreenVertex {
  float x = 0.0f;
  float y = 0.0f;
  float u = 0.0f;
  float v = 0.0f;
  float depth = 0.0f;
};

// A read-only view of an 8-bit RGBA image, rows from the top; GUI images and model sprites alike.
struct TextureView {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> pixels;

  TextureView(const GuiImage& image) : width(image.width), height(image.height), pixels(image.pixels) {}
  TextureView(const RgbaImage& image) : width(image.width), height(image.height), pixels(image.pixels) {}

  std::uint32_t rgba_at(std::uint32_t x, std::uint32_t y) const {
    const auto* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
  }
};

struct ClipRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct Tint {
  float red = 1.0f;
  float green = 1.0f;
  float blue = 1.0f;
};

namespace player_preview {

// Texels whose alpha is below this are holes: neither drawn nor written to the depth buffer.
inline constexpr std::uint8_t kMinDrawnAlpha = 26;

// `depth` holds clip.width * clip.height values, row by row from the clip's top-left pixel, filled
// with negative infinity by the caller before a picture's first triangle. Pixels whose centres lie
// on a shared edge are drawn by both triangles; an equal depth is drawn over, so the later wins.
// Called for each pixel that passes the depth and alpha tests, before it is blended: the pixel, the
// interpolated texture coordinates and the texel's alpha.
struct PixelHook {
  virtual ~PixelHook() = default;
  virtual void on_pixel(std::int32_t col, std::int32_t row, float u, float v, std::uint8_t alpha) = 0;
};

void rasterize_triangle(Canvas& canvas, TextureView texture, std::span<float> depth, const ClipRect& clip,
                        const std::array<ScreenVertex, 3>& triangle, float shade, const Tint& tint,
                        PixelHook* hook = nullptr);

}  // namespace player_preview
}  // namespace loam
