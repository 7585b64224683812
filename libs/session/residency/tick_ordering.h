#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/position.h"
#include "session/residency/chunk_ticks.h"
#include "session/residency/tick_queues.h"

namespace loam {

// The order in which the due ticks of one family (blocks or fluids) run: the containers of resident
// chunks, the game time they count from (ordering time = base + tick clock), and the containers of
// chunks that left residency until they return.
struct TickOrdering {
  TickStore store;
  std::int64_t base = 0;
  std::map<ChunkPos, ChunkTicks> parked;

  // False when the ordering can no longer be trusted; the caller then drops it.
  bool load_chunk(std::int32_t chunk_x, std::int32_t chunk_z, TickClock clock, std::span<const SavedTick> saved);
  // Tick offering.
  // Adds a tick scheduled during play, due at base + `clock` + `delay`; false when the due time
  // overflows, the addition fails or its outcome is not what the queue found (`already_pending`), and
  // the caller then drops the ordering.
  bool offer(std::string id, const IVec3& position, TickClock clock, std::int32_t delay, std::int64_t order,
             bool already_pending);
  // Chunk residency.
  // Brings a parked container back into the store; false when the ordering can no longer be trusted.
  bool unpark_chunk(std::int32_t chunk_x, std::int32_t chunk_z);
};

// The activated ticks handed from the install to its verification.
struct TickSnapshot {
  std::int64_t game_time = 0;
  std::int64_t next_sub_tick = 0;
  std::map<ChunkPos, std::pair<std::vector<ScheduledTick>, std::vector<ScheduledTick>>> chunks;  // block, fluid
};

namespace tick_ordering {

// One of the four fluid names the fluid queue takes, whole or without the namespace.
bool is_fluid_name(std::string_view id);

}  // namespace tick_ordering
}  // namespace loam
