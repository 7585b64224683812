#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/position.h"
#include "session/blocks/fluids/lava_mixing.h"

namespace loam {

// Fluid ticks taken from the queue in one tick at most; the rest stay due for later ticks.
inline constexpr std::size_t kFluidTicksPerTick = 65536;

inline constexpr std::int32_t kWaterTickDelay = 5;
inline constexpr std::int32_t kLavaTickDelay = 30;
inline constexpr std::int32_t kFastLavaTickDelay = 10;

namespace fluid_ticks {

// The name a fluid tick has in the tick orderings: "voxelmoor:water", "voxelmoor:flowing_water",
// "voxelmoor:lava" or "voxelmoor:flowing_lava".
std::string tick_name(bool lava, bool source);
// Queues the extinguish sound at `absolute` for the tick after `ticks_completed`; the record dropped
// to make room comes back.
std::optional<LavaExtinguishEvent> push_lava_extinguish(std::uint64_t ticks_completed, EventQueues& queues,
                                                        const IVec3& absolute);

}  // namespace fluid_ticks

// One step of the fluid update plan: a kind byte and the fields its kind compares.
struct FluidPlanStep {
  std::uint8_t kind = 0;
  std::array<std::uint8_t, 4> bytes{};
  std::array<std::uint32_t, 3> words{};
};

bool fluid_plan_step_eq(const FluidPlanStep& a, const FluidPlanStep& b);

// Records `position` once, the first time the replacement test there gives the no-change step.
void first_matching_position(std::optional<IVec3>& first, const IVec3& position, const FluidPlanStep& step,
                             const FluidPlanStep& no_change);

}  // namespace loam
