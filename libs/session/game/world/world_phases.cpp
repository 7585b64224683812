#include "session/game/world/world_phases.h"

#include <utility>

#include "core/checked_position.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/tick_scheduling.h"
#include "session/residency/state_caches.h"

namespace loam {

void schedule_bubble_column_tick(LoadedGame& game, const IVec3& relative, ColumnTickBlock block, std::int32_t delay) {
  static constexpr std::string_view kNames[] = {"voxelmoor:water", "voxelmoor:bubble_column"};
  const std::optional<IVec3> absolute = world_from_local(game.world, relative);
  if (!absolute) return;
  const IVec3 position = *absolute;
  TickQueues& q = game.scheduled.queues;
  const std::int64_t order = q.next_sub_tick++;
  const VariantTickPayload payload{position, std::to_underlying(block)};
  const bool already = !q.water_column.payloads.insert(payload).second;
  scheduled_ticks::schedule_block_tick(game.scheduled, frame_driver::tick_clock(game.driver),
                                       kNames[std::to_underlying(block)], position, delay, order, already);
  if (already) return;
  game.ticks.scheduled_tick_chunks.insert(chunk_of(position));
  q.water_column.queue.insert_or_assign(
      TickKey{frame_driver::tick_clock(game.driver) + delay, 0, order, q.insertion_counter++}, payload);
}

void mark_for_relight(WorldPhaseState& phases, const IVec3& relative) {
  set_relight_mark(phases, relative, RelightMark{0, phases.relight_epoch});
}

void set_relight_mark(WorldPhaseState& phases, const IVec3& relative, RelightMark mark) {
  phases.relight_marks.insert_or_assign(relative, mark);
  if (mark.state == 1 && mark.epoch == phases.relight_epoch) {
    phases.relight_waiting.erase(relative);
  } else {
    phases.relight_waiting.insert(relative);
  }
}

}  // namespace loam
