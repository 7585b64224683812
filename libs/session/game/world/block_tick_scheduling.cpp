/*
 * Turns requests for block ticks into entries of the tick queues, sorted by family of block. The
 * public functions pick the family, block name, delay and payload, and one shared template
 * converts the position, drops repeats and files the tick under its due time. Positions come in
 * relative to the origin and are stored absolute.
 */
#include "session/game/world/block_tick_scheduling.h"

#include <string>
#include <utility>

#include "core/checked_position.h"
#include "session/blocks/changes/block_ticks.h"

namespace loam {
namespace {

// The one scheduling path of every block tick family: the sequence number is spent even when the
// position is already pending, so the chunk container sees every request in order.
template <typename Payload, typename MakePayload>
void schedule_family(const TickSchedule& schedule, TickQueue<Payload>& family, const IVec3& relative,
                     std::string_view name, std::int32_t delay, MakePayload make_payload) {
  // A position with no absolute counterpart is dropped before a sequence number is spent, so it
  // leaves no trace in the queues.
  const std::optional<IVec3> checked = world_from_local(schedule.world, relative);
  if (!checked) return;
  const IVec3 absolute = *checked;
  TickQueues& queues = schedule.scheduled.queues;
  const std::int64_t sequence = queues.next_sub_tick++;
  Payload payload = make_payload(absolute);
  // The payload goes in by copy, since an accepted tick still needs it for the queue entry below.
  const bool already = !family.payloads.insert(payload).second;
  scheduled_ticks::schedule_block_tick(schedule.scheduled, schedule.now(), name, absolute, delay, sequence, already);
  if (already) return;
  schedule.scheduled_chunks.insert(chunk_of(absolute));
  const std::uint64_t order = queues.insertion_counter++;
  // With the clock at 100, a delay of 4 and sequence 7, the key is {104, 0, 7, order}. A repeat
  // spends sequence 8 but has returned above, so the first due time stands.
  family.queue.insert_or_assign(TickKey{schedule.now() + delay, 0, sequence, order}, std::move(payload));
}

}  // namespace

void schedule_block_tick_of_kind(const TickSchedule& schedule, const IVec3& position, std::uint8_t kind) {
  // The kind indexes the name table, so one past its end is ignored.
  if (kind >= kFallingBlockNames.size()) return;
  schedule_family(schedule, schedule.scheduled.queues.falling_block, position, kFallingBlockNames[kind],
                  kFallingBlockDelay, [kind](const IVec3& p) {
                    return VariantTickPayload{p, kind};
                  });
}

void schedule_leaves_tick(const TickSchedule& schedule, const IVec3& position, std::string_view name) {
  // The payload owns a copy of the name, because a queued tick can outlive the caller's view.
  schedule_family(schedule, schedule.scheduled.queues.leaves, position, name, kLeavesDelay, [name](const IVec3& p) {
    return NamedTickPayload{std::string(name), p};
  });
}

void schedule_soil_tick(const TickSchedule& schedule, const IVec3& position, SoilKind kind) {
  const std::string_view name = kind == SoilKind::DirtPath ? "voxelmoor:dirt_path" : "voxelmoor:farmland";
  schedule_family(schedule, schedule.scheduled.queues.farmland_path, position, name, kSoilDelay,
                  [kind](const IVec3& p) {
                    return VariantTickPayload{p, static_cast<std::uint8_t>(kind)};
                  });
}

void schedule_redstone_lamp_tick(const TickSchedule& schedule, const IVec3& position) {
  schedule_family(schedule, schedule.scheduled.queues.redstone_lamp, position, "voxelmoor:redstone_lamp",
                  kRedstoneLampDelay, [](const IVec3& p) { return p; });
}

void schedule_frosted_ice_tick(const TickSchedule& schedule, const IVec3& relative, std::int32_t delay) {
  schedule_family(schedule, schedule.scheduled.queues.frosted_ice, relative, "voxelmoor:frosted_ice", delay,
                  [](const IVec3& p) { return p; });
}

void schedule_bubble_column_tick(const TickSchedule& schedule, const IVec3& relative, ColumnTickBlock block,
                                 std::int32_t delay) {
  // Indexed by the enumerator's number, so the names must stay in the enum's order.
  static constexpr std::string_view kNames[] = {"voxelmoor:water", "voxelmoor:bubble_column"};
  schedule_family(schedule, schedule.scheduled.queues.water_column, relative, kNames[std::to_underlying(block)], delay,
                  [block](const IVec3& p) {
                    return VariantTickPayload{p, std::to_underlying(block)};
                  });
}

}  // namespace loam
