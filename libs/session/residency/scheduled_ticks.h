#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "core/position.h"
#include "session/residency/tick_ordering.h"
#include "session/residency/tick_queues.h"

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

}  // namespace loam
