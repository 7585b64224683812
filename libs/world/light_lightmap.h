#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace loam {

// What the lightmap is built from; the renderer fills it from the dimension, the biome and the
// player's effects.
struct LightmapParams {
  float sky_factor = 0;
  float block_factor = 0;
  float night_vision = 0;
  float darkness_offset = 0;
  float dim_blend = 0;
  float curve_blend = 0;
  std::array<float, 3> block_light_tint{};
  std::array<float, 3> sky_light_color{};
  std::array<float, 3> ambient_light_color{};
  std::array<float, 3> night_vision_color{};

  friend bool operator==(const LightmapParams&, const LightmapParams&) = default;
};

using LightmapColour = std::array<float, 3>;  // R, G, B

inline constexpr std::size_t kLightmapLevels = 16;
inline constexpr std::size_t kLightmapCells = kLightmapLevels * kLightmapLevels;

// One colour per (sky, block) level pair at index sky * 16 + block, packed as the GPU reads it.
struct Lightmap {
  std::array<LightmapColour, kLightmapCells> cells{};

  const LightmapColour& at(std::uint8_t block_level, std::uint8_t sky_level) const {
    return cells[static_cast<std::size_t>(sky_level) * kLightmapLevels + block_level];
  }
};
static_assert(sizeof(Lightmap) == 3072, "the lightmap is uploaded as 3072 packed bytes");

namespace lightmap {

// Levels above 15 count as 15. Every channel is finite and within [0, 1] while `curve_blend` is.
LightmapColour cell_colour(std::uint8_t block_level, std::uint8_t sky_level, const LightmapParams& params);
Lightmap build(const LightmapParams& params);

}  // namespace lightmap
}  // namespace loam
