#pragma once

// The RGBA image every GUI drawing reads, and the PNG decoding that makes one from an asset.

#include <cstdint>
#include <span>
#include <vector>

#include "core/error.h"

namespace loam {

// An 8-bit RGBA image, rows from the top, four bytes R, G, B, A per pixel, straight alpha.
struct GuiImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;

  // A transparent image of the given size.
  static GuiImage blank(std::uint32_t width, std::uint32_t height);
  // An image filled with one colour word (red in bits 0-7, alpha in bits 24-31).
  static GuiImage filled(std::uint32_t width, std::uint32_t height, std::uint32_t rgba);

  bool empty() const { return width == 0 || height == 0; }
  // The pixel at (x, y) read as a little-endian word: red in bits 0-7, alpha in bits 24-31.
  std::uint32_t rgba_at(std::uint32_t x, std::uint32_t y) const;
  std::uint8_t alpha_at(std::uint32_t x, std::uint32_t y) const { return pixels[(std::size_t{y} * width + x) * 4 + 3]; }
  void set_rgba(std::uint32_t x, std::uint32_t y, std::uint32_t rgba);
};

// The most a GUI image may declare per side: a pack of tiny files that claim huge images must not
// be able to fill memory.
inline constexpr std::uint32_t kMaxGuiImageSide = 4096;
inline constexpr std::uint64_t kMaxGuiImageBytes = 512ull * 1024 * 1024;

// Decodes a PNG of any colour type and bit depth to 8-bit RGBA, refusing an image wider or taller
// than `max_side` or one whose decoded pixels would take more than `max_bytes`.
Result<GuiImage> decode_png_rgba(std::span<const std::uint8_t> bytes, std::uint32_t max_side = kMaxGuiImageSide,
                                 std::uint64_t max_bytes = kMaxGuiImageBytes);

// A cut-out of `image`; the rectangle must lie inside it.
GuiImage crop_image(const GuiImage& image, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
// Copies `source` to (x, y) of `target`, replacing pixels and dropping what falls outside.
void copy_image(GuiImage& target, const GuiImage& source, std::uint32_t x, std::uint32_t y);

}  // namespace loam
