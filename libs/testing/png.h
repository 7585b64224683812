#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace loam::testing {

// Encodes 8-bit RGBA pixels (rows top to bottom) as a PNG file's bytes.
std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba);
// A PNG of one colour.
std::vector<std::uint8_t> solid_png(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba);

}  // namespace loam::testing
