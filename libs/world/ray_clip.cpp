/*
 * Finds the first block a ray hits by walking the grid cells along it. clip_ray rejects unusable
 * input, turns origin, direction and reach into a segment from o to e, then steps from cell to
 * cell, passing the boxes of the block there to collision::clip_segment. The first hit ends the
 * walk, so the cells must be visited in their order along the ray. The walk follows a slightly
 * lengthened segment, while hits are computed against o and e themselves.
 */
#include "world/ray_clip.h"

#include <cmath>
#include <limits>

#include "core/saturating.h"

namespace loam {
namespace {

// Squared direction lengths at or below one float epsilon are too short to normalise.
constexpr float kMinDirectionLengthSq = 0x1.0p-23f;
// Both ends of the walked segment are pushed outwards by this fraction of its length.
constexpr double kEndPush = 1e-7;

constexpr std::array<ShapeBox, 1> kFullBlock = {ShapeBox{0, 0, 0, 1, 1, 1}};
// The top lies at 15/16 of the cell, so a ray can pass above it and walk on to the next cell.
constexpr std::array<ShapeBox, 1> kLoweredBlock = {ShapeBox{0, 0, 0, 1, 0.9375f, 1}};

std::span<const ShapeBox> boxes_of(BlockKind kind) {
  switch (kind.byte(0)) {
    case BlockKind::kAir: return {};
    case BlockKind::kDirtPath:
    case BlockKind::kFarmland: return kLoweredBlock;
    default: return kFullBlock;
  }
}

}  // namespace

std::optional<SegmentHit> clip_ray(const std::array<float, 3>& origin, const std::array<float, 3>& direction,
                                   float reach, const BlockWorld& world) {
  for (int a = 0; a < 3; ++a) {
    if (!std::isfinite(origin[a]) || !std::isfinite(direction[a])) return std::nullopt;
  }
  if (!std::isfinite(reach) || reach < 0) return std::nullopt;

  const float length_sq = direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2];
  if (!(length_sq > kMinDirectionLengthSq)) return std::nullopt;
  const float inverse = 1.0f / std::sqrt(length_sq);
  const std::array<float, 3> unit = {direction[0] * inverse, direction[1] * inverse, direction[2] * inverse};

  DVec3 o{}, e{};
  for (int a = 0; a < 3; ++a) {
    o[a] = static_cast<double>(origin[a]);
    e[a] = o[a] + static_cast<double>(unit[a]) * static_cast<double>(reach);
  }
  // True for a zero reach, and also for a direction whose squared length overflows to infinity:
  // its inverse is 0, so the unit vector vanishes.
  if (e == o) return std::nullopt;

  std::array<std::int32_t, 3> cell{};
  std::array<std::int32_t, 3> step{};
  std::array<double, 3> t_delta{};
  std::array<double, 3> t_max{};
  // t runs from 0 to 1 over the lengthened segment. With s = 0.25 and f = 2.25, delta is 2,
  // t_delta is 0.5 per cell and the first boundary comes at t_max = 0.75 * 0.5 = 0.375.
  for (int a = 0; a < 3; ++a) {
    const double s = o[a] - (e[a] - o[a]) * kEndPush;
    const double f = e[a] - (o[a] - e[a]) * kEndPush;
    cell[a] = saturating_floor(s);
    const double delta = f - s;
    step[a] = delta > 0 ? 1 : (delta < 0 ? -1 : 0);
    // An axis without movement gets a huge t_delta to keep it from being chosen. If s is a whole
    // number its t_max still starts at 0, which costs one repeated visit to the same cell.
    t_delta[a] = step[a] != 0 ? step[a] / delta : std::numeric_limits<double>::max();
    const double fraction = s - std::floor(s);
    t_max[a] = step[a] > 0 ? (1 - fraction) * t_delta[a] : fraction * t_delta[a];
  }

  for (;;) {
    const IVec3 pos{cell[0], cell[1], cell[2]};
    if (auto hit = collision::clip_segment(boxes_of(world.block_at(pos)), pos, o, e)) return hit;
    // The next boundary on all three axes lies past the end, so the cell just tested was the last.
    if (t_max[0] > 1 && t_max[1] > 1 && t_max[2] > 1) return std::nullopt;

    // Takes the axis with the nearest boundary; on ties z goes before y, and y before x.
    int axis = 0;
    if (t_max[1] <= t_max[0]) {
      axis = t_max[2] <= t_max[1] ? 2 : 1;
    } else {
      axis = t_max[2] <= t_max[0] ? 2 : 0;
    }
    t_max[axis] += t_delta[axis];
    // Leaving the 32-bit cell range ends the walk as a miss instead of wrapping round.
    if (__builtin_add_overflow(cell[axis], step[axis], &cell[axis])) return std::nullopt;
  }
}

}  // namespace loam
