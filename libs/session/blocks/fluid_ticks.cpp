#include "session/blocks/fluid_ticks.h"

#include <limits>
#include <string>

#include "session/items/event_queues.h"

namespace loam::fluid_ticks {

std::string tick_name(bool lava, bool source) {
  if (lava) return source ? "voxelmoor:lava" : "voxelmoor:flowing_lava";
  return source ? "voxelmoor:water" : "voxelmoor:flowing_water";
}

std::optional<LavaExtinguishEvent> push_lava_extinguish(std::uint64_t ticks_completed, EventQueues& queues,
                                                        const IVec3& absolute) {
  // The sound belongs to the tick being run, one past those completed; the last tick keeps its own.
  const std::uint64_t stamp =
      ticks_completed == std::numeric_limits<std::uint64_t>::max() ? ticks_completed : ticks_completed + 1;
  return queues.lava_mix.push_dropping(LavaExtinguishEvent{stamp, absolute});
}

}  // namespace loam::fluid_ticks
