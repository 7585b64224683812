/*
 * Builds, reads, edits, crops and pastes images stored as one packed byte vector, where pixel (x,
 * y) starts at byte (y * width + x) * 4 and rows have no padding. Colour words are split and
 * joined by shifts, so their layout does not depend on the machine's byte order. Pixel access and
 * cropping leave bounds to the caller, while pasting clips to the target.
 */
#include "gui/gui_image.h"

#include <algorithm>
#include <cstring>

#include "resources/png.h"

namespace loam {

GuiImage GuiImage::blank(std::uint32_t width, std::uint32_t height) {
  // Widening before the first multiplication keeps the product from wrapping at 32 bits where
  // `size_t` is larger.
  return GuiImage{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0)};
}

GuiImage GuiImage::filled(std::uint32_t width, std::uint32_t height, std::uint32_t rgba) {
  GuiImage image = blank(width, height);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    // The low byte goes first: 0x80FF0000 is stored as 00 00 FF 80, a half-transparent blue.
    image.pixels[i] = static_cast<std::uint8_t>(rgba);
    image.pixels[i + 1] = static_cast<std::uint8_t>(rgba >> 8);
    image.pixels[i + 2] = static_cast<std::uint8_t>(rgba >> 16);
    image.pixels[i + 3] = static_cast<std::uint8_t>(rgba >> 24);
  }
  return image;
}

std::uint32_t GuiImage::rgba_at(std::uint32_t x, std::uint32_t y) const {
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

Result<GuiImage> decode_png_rgba(std::span<const std::uint8_t> bytes, std::uint32_t max_side, std::uint64_t max_bytes) {
  RgbaImage decoded = LOAM_TRY(png::decode_rgba(bytes, max_side, max_bytes));
  return GuiImage{decoded.width, decoded.height, std::move(decoded.pixels)};
}

GuiImage crop_image(const GuiImage& image, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                    std::uint32_t height) {
  GuiImage out = GuiImage::blank(width, height);
  const std::size_t row_bytes = std::size_t{width} * 4;
  for (std::uint32_t row = 0; row < height; ++row) {
    const std::size_t from = (std::size_t{y + row} * image.width + x) * 4;
    std::memcpy(out.pixels.data() + row * row_bytes, image.pixels.data() + from, row_bytes);
  }
  return out;
}

void copy_image(GuiImage& target, const GuiImage& source, std::uint32_t x, std::uint32_t y) {
  // Besides skipping a paste wholly outside, this keeps the unsigned subtractions below from
  // wrapping. A source 5 wide pasted at x 7 of a target 10 wide copies 3 columns.
  if (x >= target.width || y >= target.height) return;
  const std::uint32_t width = std::min(source.width, target.width - x);
  const std::uint32_t height = std::min(source.height, target.height - y);
  for (std::uint32_t row = 0; row < height; ++row) {
    // Each image steps by its own full width; only the clipped width is copied.
    std::memcpy(target.pixels.data() + (std::size_t{y + row} * target.width + x) * 4,
                source.pixels.data() + std::size_t{row} * source.width * 4, std::size_t{width} * 4);
  }
}

}  // namespace loam
