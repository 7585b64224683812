#pragma once

#include <cstdint>

#include "core/position.h"

namespace loam {

// |a - b| summed over the axes, without overflow.
std::int64_t manhattan_distance(const IVec3& a, const IVec3& b);

}  // namespace loam
