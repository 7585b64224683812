#include "session/blocks/fluid_ticks.h"

#include <string>

namespace loam::fluid_ticks {

std::string tick_name(bool lava, bool source) {
  if (lava) return source ? "voxelmoor:lava" : "voxelmoor:flowing_lava";
  return source ? "voxelmoor:water" : "voxelmoor:flowing_water";
}

}  // namespace loam::fluid_ticks
