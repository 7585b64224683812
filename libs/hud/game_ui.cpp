#include "hud/game_ui.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace loam::game_ui {
namespace {

constexpr std::int32_t kIconSize = 16;
constexpr std::uint32_t kCellRowLength = 16;
constexpr std::array<float, 3> kGrassTint{0.57f, 0.74f, 0.35f};
constexpr float kLeftShade = 0.7f;
constexpr float kRightShade = 0.82f;
constexpr float kLastTexel = 0.999f;

std::uint32_t texel_index(float coordinate, std::uint32_t size) {
  const auto index = static_cast<std::uint32_t>(std::min(coordinate, kLastTexel) * static_cast<float>(size));
  return std::min(index, size - 1);
}

std::uint8_t scale_channel(std::uint8_t value, float factor) {
  return static_cast<std::uint8_t>(std::clamp(static_cast<float>(value) * factor, 0.0f, 255.0f));
}

// The texel as a colour value with each colour channel scaled; alpha is kept.
std::uint32_t shaded(const GuiImage& texture, std::uint32_t column, std::uint32_t row, std::array<float, 3> factors) {
  const std::uint32_t texel = texture.rgba_at(column, row);
  return std::uint32_t{scale_channel(static_cast<std::uint8_t>(texel), factors[0])} |
         std::uint32_t{scale_channel(static_cast<std::uint8_t>(texel >> 8), factors[1])} << 8 |
         std::uint32_t{scale_channel(static_cast<std::uint8_t>(texel >> 16), factors[2])} << 16 | (texel & 0xFF000000u);
}

}  // namespace

void draw_block_icon(Canvas& canvas, std::int32_t x, std::int32_t y, const GuiImage& top, const GuiImage& side,
                     bool grass_tint) {
  if (top.empty() || side.empty()) return;
  for (std::int32_t i = 0; i < kIconSize; ++i) {
    const auto r = static_cast<float>(i);
    for (std::int32_t j = 0; j < kIconSize; ++j) {
      const float t = (static_cast<float>(j) - 7.5f) / 14.0f;
      const float u = r * 0.125f + t;
      const float v = r * 0.125f - t;
      std::uint32_t colour = 0;
      if (u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f) {
        colour = shaded(top, texel_index(u, top.width), texel_index(v, top.height),
                        grass_tint ? kGrassTint : std::array<float, 3>{1.0f, 1.0f, 1.0f});
      } else if (j >= 1 && j <= 14) {
        const bool left = j <= 7;
        const auto k = static_cast<float>(left ? j - 1 : j - 8);
        const float first = left ? k * 4.0f / 7.0f + 4.0f : 8.0f - k * 4.0f / 7.0f;
        if (r < first || r >= first + 7.0f) continue;
        const float shade = left ? kLeftShade : kRightShade;
        colour = shaded(side, texel_index(k / 7.0f, side.width),
                        texel_index(std::max((r - first) / 7.0f, 0.0f), side.height), {shade, shade, shade});
      } else {
        continue;
      }
      const auto px = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{x} + j, INT32_MAX));
      const auto py = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{y} + i, INT32_MAX));
      canvas.blend_pixel(px, py, colour);
    }
  }
}

GuiImage image_from_cells(std::uint32_t width, std::uint32_t height, const Canvas& source) {
  if (width == 0 || height == 0) return GuiImage{};
  GuiImage image = GuiImage::blank(width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t index = std::size_t{y} * kCellRowLength + x;
      if (index >= source.pixels.size()) fatal("icon cell lies outside its canvas");
      image.set_rgba(x, y, menu_draw::store_colour(source.pixels[index]));
    }
  }
  return image;
}

}  // namespace loam::game_ui
