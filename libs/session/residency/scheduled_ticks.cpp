/*
 * Restores saved ticks into the per-kind queues and schedules new ones, dropping an ordering as
 * soon as it may disagree with the queues. A restore writes to the queues directly, so it first
 * drops the ordering of its family, block or fluid. A tick scheduled in play is offered to the
 * block ordering, which survives only if it accepts the offer.
 */
#include "session/residency/scheduled_ticks.h"

#include <array>
#include <string>

namespace loam {

ScheduledTicks::ScheduledTicks() = default;
ScheduledTicks::~ScheduledTicks() = default;
ScheduledTicks::ScheduledTicks(ScheduledTicks&&) noexcept = default;
ScheduledTicks& ScheduledTicks::operator=(ScheduledTicks&&) noexcept = default;

namespace scheduled_ticks {
namespace {

void restore_block_kind(const TickRestore& restore, BlockTickKind kind, std::span<const TickRecord> entries) {
  restore.scheduled.block_ordering.reset();
  tick_queues::restore_block_kind(restore.scheduled.queues, kind, restore.now, entries, restore.restored_chunks);
}

}  // namespace

// Every restore outside the indexing of a resident chunk drops its family's ordering: the ordering
// would no longer hold what the queues hold.
void restore_saved_fluid_ticks(const TickRestore& restore, std::vector<std::string>& diagnostics, ChunkPos pos,
                               std::span<const TickRecord> entries) {
  restore.scheduled.fluid_ordering.reset();
  const std::uint64_t unsupported =
      tick_queues::restore_fluid(restore.scheduled.queues, restore.now, entries, restore.restored_chunks);
  // One message carries the count for the whole chunk; a count of zero adds nothing.
  if (unsupported > 0) diagnostics.push_back(tick_queues::unsupported_fluid_text(pos, unsupported));
}

void restore_redstone_lamp_ticks(const TickRestore& restore, std::span<const TickRecord> entries) {
  restore_block_kind(restore, BlockTickKind::RedstoneLamp, entries);
}

void restore_every_block_kind(const TickRestore& restore, std::span<const TickRecord> entries) {
  static constexpr std::array kOrder = {
      BlockTickKind::FallingBlock,   BlockTickKind::Button,      BlockTickKind::RedstoneLamp,
      BlockTickKind::FrostedIce,     BlockTickKind::SculkSensor, BlockTickKind::WaterOrBubbleColumn,
      BlockTickKind::FarmlandOrPath, BlockTickKind::Leaves,      BlockTickKind::Air};
  // Each kind is handed the full list of entries, so picking out its own falls to the queue
  // restore.
  for (const BlockTickKind kind : kOrder) restore_block_kind(restore, kind, entries);
}

void schedule_block_tick(ScheduledTicks& scheduled, TickClock now, std::string_view id, const IVec3& position,
                         std::int32_t delay, std::int64_t order, bool already_pending) {
  // With no ordering there is nothing to offer and the queues carry on alone; one refused offer
  // drops the whole ordering.
  if (scheduled.block_ordering &&
      !scheduled.block_ordering->offer(std::string(id), position, now, delay, order, already_pending))
    scheduled.block_ordering.reset();
}

void schedule_sculk_sensor_tick(ScheduledTicks& scheduled, std::set<ChunkPos>& scheduled_chunks, TickClock now,
                                const IVec3& position, SensorVariant variant, std::int32_t delay) {
  static constexpr std::string_view kNames[] = {"voxelmoor:sculk_sensor", "voxelmoor:calibrated_sculk_sensor"};
  TickQueues& q = scheduled.queues;
  // The order number is used up even by a duplicate, while the insertion counter below moves only
  // when an entry is queued.
  const std::int64_t order = q.next_sub_tick++;
  // Keeping the low bit holds the index within the two entries of `kNames`.
  const auto index = static_cast<std::uint8_t>(static_cast<std::uint8_t>(variant) & 1);
  const VariantTickPayload payload{position, index};
  const bool already = !q.sculk_sensor.payloads.insert(payload).second;
  // Duplicates are offered too, before the early return, so the ordering can compare its own
  // finding with `already`.
  schedule_block_tick(scheduled, now, kNames[index], position, delay, order, already);
  if (already) return;
  scheduled_chunks.insert(chunk_of(position));
  // With `now` at 100 and a delay of 10 the key is due at 110, at priority 0.
  q.sculk_sensor.queue.insert_or_assign(TickKey{now + delay, 0, order, q.insertion_counter++}, payload);
}

}  // namespace scheduled_ticks

}  // namespace loam
