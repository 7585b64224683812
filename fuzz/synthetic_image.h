#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "testing/png.h"

namespace loam::fuzz {

// An image part of an input as the PNG file a pack holds. A part that opens with the PNG signature is
// the file itself, so that a seed can hold a file the decoder refuses; any other part is a width byte,
// a height byte (each 1 to `max_side`) and the RGBA bytes, repeated to fill the image, encoded here.
// Mutating a PNG file breaks its checksums and its compressed stream almost every time, and the reader
// behind the decoder never sees the image: mutating the pixels and the size instead keeps every input
// an image the decoder takes. The decoder itself has a harness of its own.
inline std::vector<std::uint8_t> image_part(std::span<const std::uint8_t> part, std::uint32_t max_side = 64) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G'};
  if (part.size() >= 4 && std::equal(part.begin(), part.begin() + 4, kSignature)) {
    return {part.begin(), part.end()};
  }
  const std::uint32_t width = 1 + (part.size() > 0 ? part[0] : 0) % max_side;
  const std::uint32_t height = 1 + (part.size() > 1 ? part[1] : 0) % max_side;
  const auto pixels = part.size() > 2 ? part.subspan(2) : std::span<const std::uint8_t>();
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4, 0xFF);
  if (!pixels.empty()) {
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = pixels[i % pixels.size()];
  }
  return testing::encode_png(width, height, rgba);
}

// The bytes of an image part of `width` by `height` (each at most 255) in one colour, as a seed writes it.
inline std::vector<std::uint8_t> image_seed(std::uint8_t width, std::uint8_t height,
                                            std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(width - 1), static_cast<std::uint8_t>(height - 1)};
  out.insert(out.end(), rgba.begin(), rgba.end());
  return out;
}

}  // namespace loam::fuzz
