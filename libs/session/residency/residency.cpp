/*
 * Applies a queued respawn window and keeps the tick orderings in step with chunks that are parked
 * or return. An ordering that cannot follow a move is reset as a whole, so callers must expect it
 * to be gone afterwards.
 */
#include "session/residency/residency.h"

#include <utility>

namespace loam::residency {

void apply_respawn_window(ResidencyState& r, ResidencyFlags& flags) {
  // Empties the pending slot up front, so the request is used up even when a case returns early.
  const PendingRespawnWindow pending = std::exchange(r.pending_respawn_window, PendingRespawnWindow{});
  switch (pending.kind) {
    case PendingRespawnWindow::Kind::NoUpdate: return;
    case PendingRespawnWindow::Kind::Clear:
      if (!r.respawn_window) return;
      r.respawn_window.reset();
      break;
    case PendingRespawnWindow::Kind::Set:
      if (r.respawn_window == pending.window) return;
      r.respawn_window = pending.window;
      break;
  }
  flags.changed = true;
}

void park_ordering(std::optional<TickOrdering>& ordering, const std::vector<ChunkPos>& to_park,
                   const std::vector<ChunkPos>& to_unpark, const std::set<ChunkPos>& indexed) {
  if (!ordering) return;
  for (const ChunkPos& chunk : to_park) {
    // Parking a chunk twice would overwrite the containers already set aside.
    if (ordering->parked.contains(chunk)) {
      ordering.reset();
      return;
    }
    ordering->store.index.remove(chunk.x, chunk.z);
    auto node = ordering->store.containers.extract(chunk);
    if (node.empty()) {
      ordering.reset();
      return;
    }
    ordering->parked.insert_or_assign(chunk, std::move(node.mapped()));
  }
  for (const ChunkPos& chunk : to_unpark) {
    // A returning chunk that is not indexed is skipped without dropping the ordering.
    if (!indexed.contains(chunk)) continue;
    if (!ordering->unpark_chunk(chunk.x, chunk.z)) {
      ordering.reset();
      return;
    }
  }
}

void unpark_orderings(ScheduledTicks& scheduled, ChunkPos chunk) {
  for (std::optional<TickOrdering>* ordering : {&scheduled.fluid_ordering, &scheduled.block_ordering}) {
    if (*ordering && !(*ordering)->unpark_chunk(chunk.x, chunk.z)) ordering->reset();
  }
}

}  // namespace loam::residency
