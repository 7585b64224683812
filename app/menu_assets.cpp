/*
 * Builds the pixel buffers and font glyph boxes that menu images are made from. Pixels lie row by
 * row, four bytes each, with the lowest byte of the packed colour first.
 */
#include "app/menu_assets.h"

#include <bit>

namespace loam {

GuiImage GuiImage::blank(std::uint32_t width, std::uint32_t height) {
  return GuiImage{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0)};
}

GuiImage GuiImage::filled(std::uint32_t width, std::uint32_t height, std::uint32_t rgba) {
  GuiImage image = blank(width, height);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = static_cast<std::uint8_t>(rgba);
    image.pixels[i + 1] = static_cast<std::uint8_t>(rgba >> 8);
    image.pixels[i + 2] = static_cast<std::uint8_t>(rgba >> 16);
    image.pixels[i + 3] = static_cast<std::uint8_t>(rgba >> 24);
  }
  return image;
}

std::uint32_t GuiImage::rgba_at(std::uint32_t x, std::uint32_t y) const {
  // Width is widened before the multiply, so large images do not overflow. Coordinates are not
  // checked: the caller keeps x below width and y below height.
  const std::uint8_t* p = &pixels[(std::size_t{y} * width + x) * 4];
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void GuiImage::set_rgba(std::uint32_t x, std::uint32_t y, std::uint32_t rgba) {
  std::uint8_t* p = &pixels[(std::size_t{y} * width + x) * 4];
  p[0] = static_cast<std::uint8_t>(rgba);
  p[1] = static_cast<std::uint8_t>(rgba >> 8);
  p[2] = static_cast<std::uint8_t>(rgba >> 16);
  p[3] = static_cast<std::uint8_t>(rgba >> 24);
}

UnifontGlyph UnifontGlyph::from_rows(const std::array<std::uint32_t, 16>& rows, std::uint32_t width) {
  UnifontGlyph glyph{rows, width, 0, width};
  std::uint32_t inked = 0;
  for (std::uint32_t row : rows) inked |= row;
  if (inked != 0) {
    // With width 8 and ink in 0x3C, there are 26 leading and 2 trailing zeros, so left is 2 and
    // right is 5, both inclusive. A blank glyph keeps 0 and width.
    glyph.left = static_cast<std::uint32_t>(std::countl_zero(inked)) + width - 32;
    glyph.right = width - 1 - static_cast<std::uint32_t>(std::countr_zero(inked));
  }
  return glyph;
}

}  // namespace loam
