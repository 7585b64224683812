#pragma once

#include "core/error.h"
#include "session/game/frame_driver.h"
#include "session/residency/scheduled_ticks.h"
#include "session/residency/tick_ordering.h"
#include "world/loaded.h"

namespace loam {
namespace scheduled_ticks {

// Installs a generated block or fluid ordering after checking that it belongs to this session and
// holds what the queues hold; nothing changes when a check fails.
Result<void> restore_block_ticks(ScheduledTicks& scheduled, const DriverState& driver, const LoadedWorld& world,
                                 const TickSnapshot& snapshot, TickStore store);
Result<void> restore_fluid_ticks(ScheduledTicks& scheduled, const DriverState& driver, const LoadedWorld& world,
                                 const TickSnapshot& snapshot, TickStore store);

}  // namespace scheduled_ticks
}  // namespace loam
