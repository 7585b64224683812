#pragma once

// RGB colours as the lighting and timeline documents write them.

#include <nlohmann/json.hpp>

#include "core/error.h"

namespace loam {

// Each channel is its 8-bit value divided by 255.
struct RgbColor {
  float r = 0, g = 0, b = 0;

  friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

namespace preview_lighting {

inline constexpr std::uint32_t kMaxPackedRgb = 0xFFFFFF;

// A packed integer 0xRRGGBB or the text "#RRGGBB".
Result<RgbColor> parse_rgb(const nlohmann::json& value);

RgbColor unpack_rgb(std::uint32_t packed);

}  // namespace preview_lighting
}  // namespace loam
