/*
 * Clips a segment against the boxes of one block in two passes. The first looks for a box that
 * holds a point just past the start, and reports that point as StartsInside with a face derived
 * from the direction. If there is none, the second intersects the segment with the box faces
 * turned towards it and keeps the smallest fraction t for a CrossesFace hit. Box coordinates are
 * relative to the block, so both passes add the block position first.
 */
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "world/collision.h"

namespace loam::collision {
namespace {

// Serves as a bound on the squared segment length, on the movement along one axis, and as the
// margin around a face's edges.
constexpr double kSegmentTolerance = 1e-7;

}  // namespace

// ---- Segment clipping ----

namespace {

// The face opposite to the unit direction nearest to d; earlier directions win ties.
IVec3 entry_face_of_direction(const DVec3& d) {
  static constexpr std::array<IVec3, 6> kDirections = {{
      {0, -1, 0},
      {0, 1, 0},
      {0, 0, -1},
      {0, 0, 1},
      {-1, 0, 0},
      {1, 0, 0},
  }};
  const float dx = static_cast<float>(d[0]);
  const float dy = static_cast<float>(d[1]);
  const float dz = static_cast<float>(d[2]);
  // A dot product must exceed the smallest positive float to win, so a direction that narrows to
  // zero keeps the initial winner and yields the face {0, 0, 1}.
  float best = std::numeric_limits<float>::denorm_min();
  IVec3 winner{0, 0, -1};
  for (const IVec3& dir : kDirections) {
    const float dot = static_cast<float>(dir.x) * dx + static_cast<float>(dir.y) * dy + static_cast<float>(dir.z) * dz;
    // The strict comparison keeps the earlier direction: for d = (1, -1, 0) down and +x both score
    // 1, down wins, and the entry face is up.
    if (dot > best) {
      best = dot;
      winner = dir;
    }
  }
  return {-winner.x, -winner.y, -winner.z};
}

}  // namespace

std::optional<SegmentHit> clip_segment(std::span<const ShapeBox> boxes, IVec3 block, const DVec3& from,
                                       const DVec3& to) {
  if (boxes.empty()) return std::nullopt;
  for (int a = 0; a < 3; ++a) {
    if (!std::isfinite(from[a]) || !std::isfinite(to[a])) return std::nullopt;
  }
  const DVec3 d{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < kSegmentTolerance) return std::nullopt;

  const DVec3 base{static_cast<double>(block.x), static_cast<double>(block.y), static_cast<double>(block.z)};
  auto world_min = [&](const ShapeBox& b) { return DVec3{base[0] + b.min_x, base[1] + b.min_y, base[2] + b.min_z}; };
  auto world_max = [&](const ShapeBox& b) { return DVec3{base[0] + b.max_x, base[1] + b.max_y, base[2] + b.max_z}; };

  // Testing 0.1% along the segment settles starts that lie exactly on a face. From y = 1 on top of
  // a full block, moving by -4, the point is y = 0.996 and counts as inside; moving up it would
  // not.
  const DVec3 start{from[0] + 0.001 * d[0], from[1] + 0.001 * d[1], from[2] + 0.001 * d[2]};
  for (const ShapeBox& b : boxes) {
    const DVec3 lo = world_min(b);
    const DVec3 hi = world_max(b);
    bool inside = true;
    // Lower bounds belong to the box and upper bounds do not, so a point on the plane shared by
    // two adjoining boxes lies in just one of them.
    for (int a = 0; a < 3; ++a) inside = inside && lo[a] <= start[a] && start[a] < hi[a];
    if (inside) return SegmentHit{start, block, entry_face_of_direction(d), SegmentHit::Kind::StartsInside};
  }

  double t_best = 1.0;
  std::optional<IVec3> face;
  for (const ShapeBox& b : boxes) {
    const DVec3 lo = world_min(b);
    const DVec3 hi = world_max(b);
    for (int a = 0; a < 3; ++a) {
      // Nearly parallel movement is skipped, which also keeps the division below away from zero.
      if (std::abs(d[a]) <= kSegmentTolerance) continue;
      const double plane = d[a] > 0 ? lo[a] : hi[a];
      // For y from 3 to -1 and a box top at 1, d is -4, so t = (1 - 3) / -4 = 0.5 and the face
      // points up.
      const double t = (plane - from[a]) / d[a];
      // Contact exactly at the start or the end does not count, and on equal t the earlier box and
      // axis stay.
      if (!(t > 0 && t < t_best)) continue;
      bool within = true;
      for (int o = 0; o < 3 && within; ++o) {
        if (o == a) continue;
        const double c = from[o] + t * d[o];
        // The margin lets a segment that runs exactly along an edge or a seam between boxes still
        // hit.
        within = c > lo[o] - kSegmentTolerance && c < hi[o] + kSegmentTolerance;
      }
      if (!within) continue;
      t_best = t;
      const int sign = d[a] > 0 ? -1 : 1;
      face = IVec3{a == 0 ? sign : 0, a == 1 ? sign : 0, a == 2 ? sign : 0};
    }
  }
  if (!face) return std::nullopt;
  return SegmentHit{{from[0] + t_best * d[0], from[1] + t_best * d[1], from[2] + t_best * d[2]},
                    block,
                    *face,
                    SegmentHit::Kind::CrossesFace};
}

}  // namespace loam::collision
