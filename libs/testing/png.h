#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace loam::testing {

// Encodes 8-bit RGBA pixels (rows top to bottom) as a PNG file's bytes.
std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba);
// Encodes samples in a stored PNG form: `color_type` 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA at
// `bit_depth`, rows top to bottom, 16-bit samples in host byte order (as the encoder takes them); `palette` holds the
// RGB entries of type 3.
std::vector<std::uint8_t> encode_png_samples(std::uint32_t width, std::uint32_t height, std::uint8_t color_type,
                                             std::uint8_t bit_depth, const std::vector<std::uint8_t>& samples,
                                             const std::vector<std::array<std::uint8_t, 3>>& palette = {});
// A PNG of one colour.
std::vector<std::uint8_t> solid_png(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba);

}  // namespace loam::testing
