#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/position.h"
#include "session/residency/tick_ordering.h"
#include "session/residency/tick_queues.h"
#include "session/residency/vibrations.h"

namespace loam {

// The pending scheduled ticks: what each is (the per-kind queues) and, while they agree with the
// queues, the orders they run in.
struct ScheduledTicks {
  // Out of line: compiled once rather than in every file that holds one.
  ScheduledTicks();
  ~ScheduledTicks();
  ScheduledTicks(ScheduledTicks&&) noexcept;
  ScheduledTicks& operator=(ScheduledTicks&&) noexcept;

  TickQueues queues;
  std::optional<TickOrdering> block_ordering;
  std::optional<TickOrdering> fluid_ordering;
  bool ordering_installed = false;  // set when an install completes, so it never runs twice
  // Due fluid ticks whose chunk was not resident and full when their turn came, by that chunk, under
  // their own keys: out of the queue, so that a waiting chunk costs each tick one look, not one per
  // tick it holds. A chunk's ticks go back into the queue before the first choice that finds it full,
  // which is where a walk of the whole queue would have found them. Their records stay in
  // `queues.fluid.payloads`.
  std::map<ChunkPos, std::map<TickKey, FluidTickPayload>> parked_fluid_ticks;
  // Fluid ticks: the game rules that let flowing water or lava between two sources become a source.
  std::uint8_t water_source_conversion = 1;
  std::uint8_t lava_source_conversion = 0;
};

// What restoring saved ticks writes: the queues (and the orderings every such restore drops, as they
// would no longer hold what the queues hold), and the chunks restored since the last tick ended.
struct TickRestore {
  ScheduledTicks& scheduled;
  std::set<ChunkPos>& restored_chunks;
  TickClock now;
};

namespace scheduled_ticks {

// The saved ticks of one chunk into the per-kind queues; unsupported fluid ticks are reported in
// `diagnostics`.
void restore_saved_fluid_ticks(const TickRestore& restore, std::vector<std::string>& diagnostics, ChunkPos pos,
                               std::span<const TickRecord> entries);
void restore_redstone_lamp_ticks(const TickRestore& restore, std::span<const TickRecord> entries);
// A chunk's saved block ticks into each block kind's queue, in the kinds' fixed order.
void restore_every_block_kind(const TickRestore& restore, std::span<const TickRecord> entries);

// Offers a tick scheduled during play to the block ordering, which is dropped unless it agrees with
// what the queue found (`already_pending`).
void schedule_block_tick(ScheduledTicks& scheduled, TickClock now, std::string_view id, const IVec3& position,
                         std::int32_t delay, std::int64_t order, bool already_pending);
// The sculk sensor's next phase tick at its world position; `scheduled_chunks` gains its chunk.
void schedule_sculk_sensor_tick(ScheduledTicks& scheduled, std::set<ChunkPos>& scheduled_chunks, TickClock now,
                                const IVec3& position, SensorVariant variant, std::int32_t delay);

}  // namespace scheduled_ticks

}  // namespace loam
