#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

#include "core/error.h"

namespace loam {

// How a track's value passes from one keyframe to the next. A cubic curve runs from (0, 0) to (1, 1):
// x(u) = ((ax·u + bx)·u + cx)·u, y(u) likewise.
struct Easing {
  enum class Kind : std::uint8_t { Linear, Constant, CubicBezier };
  Kind kind = Kind::Linear;
  float ax = 0, bx = 0, cx = 0, ay = 0, by = 0, cy = 0;

  friend bool operator==(const Easing&, const Easing&) = default;
};

namespace easing {

// A JSON number as the nearest 32-bit float, out-of-range magnitudes becoming infinities (the plain
// conversion is undefined there). The readers of float attributes share it.
float to_f32(const nlohmann::json& number);

// The "ease" member of a track, or none when absent.
Result<Easing> parse(const nlohmann::json* ease);

// Progress from 0 to 1 through the curve, all in 32-bit floats.
float apply(const Easing& ease, float progress);

}  // namespace easing
}  // namespace loam
