#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/position.h"

namespace loam {

// One axis-aligned box of a block shape, in block units from the block's minimum corner.
struct ShapeBox {
  float min_x = 0, min_y = 0, min_z = 0;
  float max_x = 0, max_y = 0, max_z = 0;
  friend bool operator==(const ShapeBox&, const ShapeBox&) = default;
};

// Boxes in the order consumers walk them; empty means no collision.
using CollisionShape = std::vector<ShapeBox>;

using DVec3 = std::array<double, 3>;

struct SegmentHit {
  enum class Kind : std::uint8_t { CrossesFace = 0, StartsInside = 1 };
  DVec3 point{};
  IVec3 block;
  IVec3 face;  // unit normal of the face the segment enters through
  Kind kind = Kind::CrossesFace;
};

namespace collision {

// The first hit of the segment from..to against `boxes` placed at `block`; none when the segment
// misses, is shorter than the tolerance or is not finite.
std::optional<SegmentHit> clip_segment(std::span<const ShapeBox> boxes, IVec3 block, const DVec3& from,
                                       const DVec3& to);

}  // namespace collision
}  // namespace loam
