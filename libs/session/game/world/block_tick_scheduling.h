#pragma once

#include <concepts>
#include <cstdint>
#include <set>
#include <string_view>

#include "core/position.h"
#include "session/blocks/changes/pipeline.h"
#include "session/blocks/records/world_tick_types.h"
#include "session/game/state/frame_driver.h"
#include "session/residency/game_world.h"
#include "session/residency/scheduled_ticks.h"
#include "session/residency/tick_queues.h"

namespace loam {

// What scheduling a block or fluid tick changes: the queues with their orderings and the chunks that
// hold pending ticks, keyed by the world's origin and the frame's tick clock. References only, so a
// rule builds one per call at no cost.
struct TickSchedule {
  const GameWorld& world;
  const DriverState& driver;
  ScheduledTicks& scheduled;
  std::set<ChunkPos>& scheduled_chunks;

  TickSchedule(const GameWorld& world, const DriverState& driver, ScheduledTicks& scheduled,
               std::set<ChunkPos>& scheduled_chunks)
      : world(world), driver(driver), scheduled(scheduled), scheduled_chunks(scheduled_chunks) {}
  // From whatever holds these sub-states under these names, as `BlockReads` is built.
  template <class Holder>
  requires requires(Holder& h) {
    { h.world } -> std::convertible_to<const GameWorld&>;
    { h.driver } -> std::convertible_to<const DriverState&>;
    { h.scheduled } -> std::convertible_to<ScheduledTicks&>;
    { h.ticks.scheduled_tick_chunks } -> std::convertible_to<std::set<ChunkPos>&>;
  }
  explicit TickSchedule(Holder& holder)
      : TickSchedule(holder.world, holder.driver, holder.scheduled, holder.ticks.scheduled_tick_chunks) {}

  TickClock now() const { return frame_driver::tick_clock(driver); }
};

void schedule_block_tick_of_kind(const TickSchedule& schedule, const IVec3& position, std::uint8_t kind);
void schedule_leaves_tick(const TickSchedule& schedule, const IVec3& position, std::string_view name);
void schedule_soil_tick(const TickSchedule& schedule, const IVec3& position, SoilKind kind);
void schedule_redstone_lamp_tick(const TickSchedule& schedule, const IVec3& position);
// A frosted ice tick at `relative` after `delay`.
void schedule_frosted_ice_tick(const TickSchedule& schedule, const IVec3& relative, std::int32_t delay);
// A water column tick for `block` at `relative` after `delay`.
void schedule_bubble_column_tick(const TickSchedule& schedule, const IVec3& relative, ColumnTickBlock block,
                                 std::int32_t delay);

}  // namespace loam
