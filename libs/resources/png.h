#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/error.h"

namespace loam {

// An 8-bit RGBA image, rows top to bottom.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

  static RgbaImage blank(std::uint32_t width, std::uint32_t height);
  friend bool operator==(const RgbaImage&, const RgbaImage&) = default;
};

struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

namespace png {

// Decodes a PNG of any colour type and bit depth to 8-bit RGBA, refusing one wider or taller than
// `max_side` or whose pixels would take more than `max_bytes`, before anything is allocated for them:
// a tiny file may declare a huge image.
Result<RgbaImage> decode_rgba(std::span<const std::uint8_t> bytes, std::uint32_t max_side, std::uint64_t max_bytes);
// The size from the header alone, under the same limits as `decode_rgba`; no pixel is decoded.
Result<ImageSize> decode_size(std::span<const std::uint8_t> bytes, std::uint32_t max_side, std::uint64_t max_bytes);

struct EncodeOptions {
  // Trades file size for speed, for images written while the program runs.
  bool fast_compression = false;
  // Lets the encoder pick each row's filter; otherwise the library's default.
  bool adaptive_filters = false;
};

// Encodes 8-bit RGBA pixels, rows top to bottom.
Result<std::vector<std::uint8_t>> encode_rgba(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> rgba, EncodeOptions options = {});

}  // namespace png
}  // namespace loam
