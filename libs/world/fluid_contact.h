#pragma once

#include <cstdint>

#include "world/collision.h"

namespace loam {

// What an entity box touches of one fluid: the flow vectors of the fluid cells it overlaps, summed,
// and how many cells contributed. The fluid simulation fills it; movement turns it into a push.
struct FluidContact {
  DVec3 flow{};
  std::uint32_t cell_count = 0;
  // fluids: how deep the box stands in the fluid (0 when untouched) and whether the eyes are in it.
  double height = 0;
  bool eyes = false;
};

}  // namespace loam
