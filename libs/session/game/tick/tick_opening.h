#pragma once

#include "core/random.h"
#include "persistence/world_clocks.h"

namespace loam {

struct EquipmentValueContext;
struct RestoreSlots;
struct SetupState;

// The opening steps of the tick, each on its own for the phase `tick::opening` runs in order.
namespace tick_opening {

// Every clock that is not paused moves by its rate, while time advances at all.
void advance_world_clocks(ClockStates& clocks, bool advance_time);
// The weather drivers in order: timers through the weather cycle, the levels only for the driver that
// stands for this dimension.
void advance_weather(SetupState& setup, RestoreSlots& restores, Lcg48Random& world_random);
// The walking or sprinting speed of this tick, the stale cache refreshed first.
float movement_speed(const EquipmentValueContext& context);

}  // namespace tick_opening
}  // namespace loam
