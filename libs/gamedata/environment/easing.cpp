#include "gamedata/environment/easing.h"

#include <array>
#include <cmath>
#include <limits>

#include "gamedata/documents/data_document.h"

namespace loam::easing {
namespace {

// Close enough that a frame cannot show the difference; the curve is solved for x to this.
constexpr float kTolerance = 0.00001f;
constexpr int kNewtonSteps = 4;
constexpr float kMaxNewtonStep = 0.25f;

float curve(float a, float b, float c, float u) { return ((a * u + b) * u + c) * u; }

}  // namespace

float to_f32(const nlohmann::json& number) {
  const double value = number.get<double>();
  // Halfway between the largest float and the next power of two rounds (to even) to infinity.
  constexpr double kOverflow = 0x1.ffffffp127;
  if (value >= kOverflow) return std::numeric_limits<float>::infinity();
  if (value <= -kOverflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

Result<Easing> parse(const nlohmann::json* ease) {
  if (ease == nullptr) return Easing{};
  if (ease->is_string()) {
    if (*ease == "linear") return Easing{};
    if (*ease == "constant") return Easing{.kind = Easing::Kind::Constant};
  }
  const nlohmann::json* controls = data_document::member(*ease, "cubic_bezier");
  if (controls == nullptr || !controls->is_array()) return fail("unsupported easing");
  if (controls->size() != 4) return fail("invalid cubic easing controls");
  std::array<float, 4> c{};
  for (std::size_t i = 0; i < 4; ++i) {
    const nlohmann::json& element = (*controls)[i];
    if (!element.is_number()) return fail("invalid cubic control");
    c[i] = to_f32(element);
    if (!std::isfinite(c[i])) return fail("non-finite cubic control");
  }
  const auto [x1, y1, x2, y2] = c;
  if (!(x1 >= 0.0f && x1 <= 1.0f && x2 >= 0.0f && x2 <= 1.0f)) return fail("invalid cubic x control");
  Easing result{.kind = Easing::Kind::CubicBezier};
  result.ax = (3.0f * x1 - 3.0f * x2) + 1.0f;
  result.bx = 3.0f * x2 - 6.0f * x1;
  result.cx = 3.0f * x1;
  result.ay = (3.0f * y1 - 3.0f * y2) + 1.0f;
  result.by = 3.0f * y2 - 6.0f * y1;
  result.cy = 3.0f * y1;
  return result;
}

float apply(const Easing& ease, float progress) {
  switch (ease.kind) {
    case Easing::Kind::Linear: return progress;
    case Easing::Kind::Constant: return 0.0f;
    case Easing::Kind::CubicBezier: break;
  }
  const float p = progress;
  float u = p;
  bool solved = false;
  // Newton's method converges in a step or two on the usual curves; where the slope is too flat to
  // trust, bisection finishes from wherever it stopped.
  for (int i = 0; i < kNewtonSteps; ++i) {
    const float err = curve(ease.ax, ease.bx, ease.cx, u) - p;
    if (std::fabs(err) < kTolerance) {
      solved = true;
      break;
    }
    const float d = (3.0f * ease.ax * u + 2.0f * ease.bx) * u + ease.cx;
    if (d < kTolerance) break;
    float s = err / d;
    if (s < -kMaxNewtonStep) s = -kMaxNewtonStep;
    if (s > kMaxNewtonStep) s = kMaxNewtonStep;
    u = u - s;
  }
  if (!solved) {
    float lo = 0.0f;
    float hi = 1.0f;
    while (hi > lo) {
      const float err = curve(ease.ax, ease.bx, ease.cx, u) - p;
      if (std::fabs(err) < kTolerance) break;
      if (err < 0.0f) {
        lo = u;
      } else {
        hi = u;
      }
      const float mid = (lo + hi) * 0.5f;
      if (mid == u) break;
      u = mid;
    }
  }
  return curve(ease.ay, ease.by, ease.cy, u);
}

}  // namespace loam::easing
