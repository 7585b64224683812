#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "session/game/state/frame_driver.h"
#include "session/residency/scheduled_ticks.h"
#include "session/residency/tick_ordering.h"
#include "session/residency/tick_queues.h"
#include "world/loaded.h"

namespace loam {

struct GameWorld;
struct SetupState;
struct TickState;
namespace tick_scheduling {

// Installs a generated block or fluid ordering after checking that it belongs to this session and
// holds what the queues hold; nothing changes when a check fails.
Result<void> restore_block_ticks(ScheduledTicks& scheduled, const DriverState& driver, const LoadedWorld& world,
                                 const TickSnapshot& snapshot, TickStore store);
Result<void> restore_fluid_ticks(ScheduledTicks& scheduled, const DriverState& driver, const LoadedWorld& world,
                                 const TickSnapshot& snapshot, TickStore store);

// Restores a newly resident chunk's saved ticks into the queues and loads them into the orderings.
void index_resident_chunk(const DriverState& driver, ScheduledTicks& scheduled, TickState& ticks,
                          std::vector<std::string>& diagnostics, std::int32_t chunk_x, std::int32_t chunk_z,
                          std::span<const TickRecord> fluid_ticks, std::span<const TickRecord> block_ticks);
// Whether the block and the fluid ordering were installed.
Result<std::pair<bool, bool>> install_tick_ordering(const DriverState& driver, const SetupState& setup,
                                                    const GameWorld& world, ScheduledTicks& scheduled,
                                                    std::span<const ChunkPos> chunks);
// A chunk's saved redstone lamp ticks go to the lamp tick queue, as the construction restores them.
void restore_redstone_lamp_ticks(const DriverState& driver, ScheduledTicks& scheduled, TickState& ticks,
                                 std::span<const TickRecord> entries);

}  // namespace tick_scheduling
}  // namespace loam
