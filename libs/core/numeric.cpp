/*
 * Turns positions and ranges into overflow-checked 32-bit block bounds, and computes the texture
 * scroll and light of an animated surface. Bad or overflowing input to the bounds functions comes
 * back as an area left invalid or an empty optional. No state is kept between calls.
 */
#include "core/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace loam {
namespace {

constexpr double kI32Min = static_cast<double>(std::numeric_limits<std::int32_t>::min());
constexpr double kI32Max = static_cast<double>(std::numeric_limits<std::int32_t>::max());

// The range is tested after flooring, so 2147483647.9 still fits and -0.5 gives -1; casting a
// double outside the range would be undefined.
std::optional<std::int32_t> floor_to_i32(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  const double f = std::floor(v);
  if (f < kI32Min || f > kI32Max) return std::nullopt;
  return static_cast<std::int32_t>(f);
}

// Levels above 15 count as 15. Level 0 gives 15 >> 2 = 3, level 7 gives 36 >> 2 = 9 and level 15
// gives 60 >> 2 = 15.
constexpr std::uint8_t brighten(std::uint8_t level) {
  return static_cast<std::uint8_t>((3 * std::min<unsigned>(level, 15) + 15) >> 2);
}

}  // namespace

DiskArea block_pos_offset_within(const std::array<double, 3>& position, IVec3 offset, std::int32_t radius,
                                 std::int32_t height) {
  DiskArea area;
  const std::array<std::int32_t, 3> offsets = {offset.x, offset.y, offset.z};
  std::array<std::int32_t, 3> centre{};
  for (int a = 0; a < 3; ++a) {
    const std::optional<std::int32_t> floored = floor_to_i32(position[a]);
    if (!floored || __builtin_add_overflow(*floored, offsets[a], &centre[a])) return area;
  }
  // `std::abs` cannot represent the result for the smallest value. Other negative radii act like
  // their positive counterparts.
  if (radius == std::numeric_limits<std::int32_t>::min()) return area;
  const std::int32_t a = std::abs(radius);
  std::int32_t radius_sq = 0;
  if (__builtin_mul_overflow(radius, radius, &radius_sq)) return area;

  std::int32_t min_x = 0, max_x = 0, min_z = 0, max_z = 0;
  if (__builtin_sub_overflow(centre[0], a, &min_x) || __builtin_add_overflow(centre[0], a, &max_x) ||
      __builtin_sub_overflow(centre[2], a, &min_z) || __builtin_add_overflow(centre[2], a, &max_z)) {
    return area;
  }
  // In 64 bits, since height - 1 wraps for the smallest height.
  const std::int64_t lowest =
      static_cast<std::int64_t>(centre[1]) + std::min<std::int64_t>(std::int64_t{height} - 1, 0);
  // A height of 1 or more gives the centre row alone; -2 adds min(-3, 0) and gives four rows. The
  // sum never exceeds the centre row, so only the lower end is tested.
  if (lowest < kI32Min) return area;
  const auto min_y = static_cast<std::int32_t>(lowest);

  const std::uint64_t width = 2 * static_cast<std::uint64_t>(a) + 1;
  const std::uint64_t rows = static_cast<std::uint64_t>(static_cast<std::int64_t>(centre[1]) - min_y + 1);
  std::uint64_t count = 0;
  // Radius 2 with one row counts 1 * 5 * 5 = 25 blocks. The products are checked as well, since a
  // wrapped count could pass under the cap.
  if (__builtin_mul_overflow(rows, width, &count) || __builtin_mul_overflow(count, width, &count) ||
      count > kMaxDiskAreaBlocks) {
    return area;
  }
  area.valid = true;
  area.width = width;
  area.height = rows;
  area.count = count;
  area.index = 0;
  area.origin = position;
  area.radius_sq = radius_sq;
  area.min_x = min_x;
  area.min_y = min_y;
  area.min_z = min_z;
  return area;
}

std::optional<std::pair<std::int32_t, std::int32_t>> range_around(std::int32_t centre, std::int32_t floor,
                                                                  std::int32_t half_width) {
  constexpr std::int32_t kMinHalfWidth = 3;
  constexpr std::int32_t kMaxHalfWidth = 10;
  if (half_width < kMinHalfWidth || half_width > kMaxHalfWidth) return std::nullopt;
  std::int32_t below = 0, above = 0;
  if (__builtin_sub_overflow(centre, half_width, &below) || __builtin_add_overflow(centre, half_width, &above)) {
    return std::nullopt;
  }
  // Centre 64, half-width 5 and floor 62 give [62, 69); a floor of 69 or more leaves no rows,
  // hence none.
  const std::int32_t low = std::max(floor, below);
  if (above <= low) return std::nullopt;
  return std::pair{low, above};
}

AnimatedOffset animated_offset_and_light(const AnimatedSurface& surface, std::int32_t tick, float partial_tick,
                                         std::uint16_t packed_light) {
  // Keeping 17 bits of the tick leaves the float room for the partial tick, and makes negative
  // ticks non-negative.
  const float t = static_cast<float>(tick & 0x1FFFF) + partial_tick;
  AnimatedOffset result;
  result.u = static_cast<float>(static_cast<double>(0.01f * t * surface.u_speed) + surface.u_base);
  const float w = static_cast<float>(static_cast<double>(t * surface.v_speed * 0.001f) + surface.v_base);
  // The factor is -1/512, so one 512-tick cycle moves v by a whole unit; tick 256 contributes
  // -0.5.
  result.v = (static_cast<float>(tick & 0x1FF) + partial_tick) * -0.001953125f + w;
  result.block_light = brighten(static_cast<std::uint8_t>(packed_light & 0xFF));
  result.sky_light = brighten(static_cast<std::uint8_t>(packed_light >> 8));
  return result;
}

}  // namespace loam
