/*
 * Turns light levels and scene parameters into a 16 by 16 colour table. For each pair of block and
 * sky level the code bends both levels through a curve, adds their tinted light to an ambient or
 * night vision floor, dims and clamps the sum, then scales the three channels by one shared
 * factor. The table is filled with the block level varying fastest, which is the order its lookup
 * expects.
 */
#include "world/light_lightmap.h"

#include <algorithm>
#include <cmath>

namespace loam::lightmap {
namespace {

constexpr float kWhitening = 0.9f;
constexpr std::array<float, 3> kDimmed = {0.7f, 0.6f, 0.6f};

// Brightens the low end of the level range: 0 stays 0, 1 stays 1.
float curve(float level) { return level / (4.0f - 3.0f * level); }

// A parameter that is not a number would reach the GPU table through the clamp; it reads as dark.
float finite_or_zero(float v) { return std::isnan(v) ? 0.0f : v; }

}  // namespace

LightmapColour cell_colour(std::uint8_t block_level, std::uint8_t sky_level, const LightmapParams& p) {
  const float block = static_cast<float>(std::min<std::uint8_t>(block_level, 15)) / 15.0f;
  const float sky = static_cast<float>(std::min<std::uint8_t>(sky_level, 15)) / 15.0f;
  const float a = curve(block);
  const float s = curve(sky);
  const float centred = 2.0f * block - 1.0f;
  // The tint shows most at middle levels: block level 7 gives m of about 0.004, while level 15
  // gives 0.9, close to white.
  const float m = kWhitening * (centred * centred);
  LightmapColour v{};
  for (std::size_t c = 0; c < 3; ++c) {
    const float night = p.night_vision_color[c] * p.night_vision;
    const float floor_c = std::isnan(night) ? p.ambient_light_color[c] : std::max(p.ambient_light_color[c], night);
    const float raw = (p.block_light_tint[c] * (1.0f - m) + m) * (p.block_factor * a) +
                      p.sky_light_color[c] * (p.sky_factor * s) + floor_c;
    const float dimmed = raw * (kDimmed[c] * p.dim_blend + (1.0f - p.dim_blend)) - p.darkness_offset;
    v[c] = finite_or_zero(std::clamp(dimmed, 0.0f, 1.0f));
  }
  const float brightest = std::max({v[0], v[1], v[2], 0.0f});
  if (brightest > 0.0f) {
    const float rest = 1.0f - brightest;
    // One factor for all channels keeps their ratios. With curve_blend 1, a brightest channel of
    // 0.5 becomes 1 - 0.5^4 = 0.9375.
    const float f = p.curve_blend * (1.0f - rest * rest * rest * rest) / brightest + (1.0f - p.curve_blend);
    for (float& channel : v) channel = finite_or_zero(channel * f);
  }
  return v;
}

Lightmap build(const LightmapParams& params) {
  Lightmap map;
  for (std::size_t sky = 0; sky < kLightmapLevels; ++sky) {
    for (std::size_t block = 0; block < kLightmapLevels; ++block) {
      map.cells[sky * kLightmapLevels + block] =
          cell_colour(static_cast<std::uint8_t>(block), static_cast<std::uint8_t>(sky), params);
    }
  }
  return map;
}

}  // namespace loam::lightmap
