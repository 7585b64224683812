/*
 * Computes the square a border covers at a game time and tests positions against it.
 * world_border_bounds interpolates the size of a moving border, then clamps and checks the four
 * bounds, and the other two functions take the resulting square. The inside test is half-open, so
 * a point on an upper bound is outside. Unusable border values come back as an error, while a NaN
 * coordinate in a box simply fails the comparisons and answers false.
 */
#include "session/entities/world_border.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace loam {
namespace {

bool inside(const BorderBounds& b, double x, double z) {
  return b.min_x <= x && x < b.max_x && b.min_z <= z && z < b.max_z;
}

// Equal bounds pass, so a border of size 0 is valid, although no point is inside it.
bool ordered_and_finite(const BorderBounds& b) {
  return std::isfinite(b.min_x) && std::isfinite(b.max_x) && std::isfinite(b.min_z) && std::isfinite(b.max_z) &&
         b.min_x <= b.max_x && b.min_z <= b.max_z;
}

double clamped(double bound) { return std::clamp(bound, -world_border::kBoundLimit, world_border::kBoundLimit); }

}  // namespace

Result<BorderBounds> world_border_bounds(const WorldBorder& border, std::uint64_t time) {
  if (!std::isfinite(border.center_x) || !std::isfinite(border.center_z) || !std::isfinite(border.size) ||
      !std::isfinite(border.lerp_target)) {
    return fail("world border contains a non-finite value");
  }
  double size = border.size;
  if (border.lerp_time > 0) {
    const auto lerp_time = static_cast<std::uint64_t>(border.lerp_time);
    // With size 100, target 200 and lerp_time 10, time 5 gives progress 4/10 and size 140. Times 0
    // and 1 both give 100, and from time 10 on the target is used.
    if (time < lerp_time) {
      // The size a tick shows is the one of the tick before it.
      const double progress = static_cast<double>(time == 0 ? 0 : time - 1) / static_cast<double>(lerp_time);
      size = border.size + (border.lerp_target - border.size) * progress;
      if (!std::isfinite(size)) return fail("world border size is not finite");
    } else {
      size = border.lerp_target;
    }
  }
  const BorderBounds bounds{clamped(border.center_x - size / 2), clamped(border.center_x + size / 2),
                            clamped(border.center_z - size / 2), clamped(border.center_z + size / 2)};
  if (!ordered_and_finite(bounds)) return fail("world border has invalid bounds");
  return bounds;
}

Result<BorderColumn> spawn_column_within_border(const IVec3& spawn, const BorderBounds& bounds, double center_x,
                                                double center_z) {
  if (!ordered_and_finite(bounds)) return fail("world border has invalid bounds");
  if (inside(bounds, spawn.x, spawn.z)) return BorderColumn{spawn.x, spawn.z, false};
  const double x = std::floor(center_x);
  const double z = std::floor(center_z);
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  // The range is tested before the casts, because converting a double outside 32 bits to an
  // integer is undefined.
  if (!std::isfinite(x) || !std::isfinite(z) || x < kLowest || x > kHighest || z < kLowest || z > kHighest) {
    return fail("world border center is out of range");
  }
  return BorderColumn{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z), true};
}

bool box_within_border(const BorderBounds& bounds, const Aabb& box) {
  // The 32-bit 1e-5 widened, so that a box touching the upper bound from inside still counts.
  constexpr double kInset = static_cast<double>(1e-5f);
  return inside(bounds, box.min[0], box.min[2]) && inside(bounds, box.max[0] - kInset, box.max[2] - kInset);
}

}  // namespace loam
