#pragma once

#include <array>
#include <optional>

#include "world/block_world.h"
#include "world/collision.h"

namespace loam {

// The first block of `world` that the ray from `origin` along `direction` (any length) meets within
// `reach` blocks, as the segment hit against that block's boxes; none for invalid input or no hit.
std::optional<SegmentHit> clip_ray(const std::array<float, 3>& origin, const std::array<float, 3>& direction,
                                   float reach, const BlockWorld& world);

}  // namespace loam
