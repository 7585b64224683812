#pragma once

#include <array>

#include "session/entities/published_view.h"

namespace loam {

struct BlockReads;

// What the camera is in (`SubmersionKind`); camera points are local.

SubmersionKind camera_in_powder_snow(const BlockReads& reads, const std::array<double, 3>& camera,
                                     const std::array<std::array<double, 3>, 5>& offsets);
bool camera_in_water(const BlockReads& reads, const std::array<double, 3>& camera);

}  // namespace loam
