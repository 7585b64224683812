/*
 * Names fluid ticks, queues the lava extinguish event and compares plan steps, with
 * first_matching_position using fluid_plan_step_eq to spot the no-change step.
 */
#include "session/blocks/fluids/fluid_ticks.h"

#include <limits>
#include <string>

#include "session/items/event_queues.h"

namespace loam::fluid_ticks {

std::string tick_name(bool lava, bool source) {
  if (lava) return source ? "voxelmoor:lava" : "voxelmoor:flowing_lava";
  return source ? "voxelmoor:water" : "voxelmoor:flowing_water";
}

// With 41 ticks completed the stamp is 42; at the highest count, adding one would wrap to 0.
std::optional<LavaExtinguishEvent> push_lava_extinguish(std::uint64_t ticks_completed, EventQueues& queues,
                                                        const IVec3& absolute) {
  // The sound belongs to the tick being run, one past those completed; the last tick keeps its own.
  const std::uint64_t stamp =
      ticks_completed == std::numeric_limits<std::uint64_t>::max() ? ticks_completed : ticks_completed + 1;
  return queues.lava_mix.push_dropping(LavaExtinguishEvent{stamp, absolute});
}

}  // namespace loam::fluid_ticks

namespace loam {

// Fields a kind does not use are ignored: two steps of kind 9 with bytes 1, 2, 0, 0 and 1, 2, 7, 7
// are equal.
bool fluid_plan_step_eq(const FluidPlanStep& a, const FluidPlanStep& b) {
  if (a.kind != b.kind) return false;
  if (a.kind >= 2 && a.kind <= 6) return a.bytes == b.bytes;
  if (a.kind == 8) return a.bytes[0] == b.bytes[0] && a.words == b.words;
  if (a.kind == 9 || a.kind == 10) return a.bytes[0] == b.bytes[0] && a.bytes[1] == b.bytes[1];
  if (a.kind == 11) return a.bytes[0] == b.bytes[0];
  // Kinds 0, 1, 7 and those above 11 match on the kind alone.
  return true;
}

void first_matching_position(std::optional<IVec3>& first, const IVec3& position, const FluidPlanStep& step,
                             const FluidPlanStep& no_change) {
  if (!first && fluid_plan_step_eq(step, no_change)) first = position;
}

}  // namespace loam
