/*
 * Moves a sculk sensor on by one phase when its scheduled tick falls due: from active to cooldown,
 * then from cooldown to inactive. The first move schedules the tick that makes the second. Each
 * consumed tick marks its chunk, while a deferred one returns before the follow-up tick, lamp
 * updates or sound.
 */
#include "session/game/tick/sculk_phase.h"

#include <array>

#include "core/checked_position.h"
#include "core/error.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/growth/rain.h"
#include "session/blocks/redstone/redstone_lamp.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/neighbour_scheduling.h"
#include "session/game/world/tick_scheduling.h"

namespace loam {
namespace {

constexpr std::array<IVec3, 6> kLampNeighbours = {IVec3{0, -1, 0}, IVec3{0, 1, 0},  IVec3{0, 0, -1},
                                                  IVec3{0, 0, 1},  IVec3{-1, 0, 0}, IVec3{1, 0, 0}};

void update_lamps_around(DueTickContext& context, const IVec3& centre) {
  for (const IVec3& d : kLampNeighbours) {
    // A neighbour whose coordinates would overflow is skipped.
    if (const std::optional<IVec3> n = checked_add(centre, d))
      redstone_lamp::update(context.writes, context.signals, *n);
  }
}

}  // namespace

namespace sculk_phase {

TickOutcome run(DueTickContext& context, const DueTick& tick) {
  const BlockReads& reads = context.reads;
  const IVec3& at = tick.payload.position;
  const BlockState* state = block_tick_kinds::runnable(reads, at) ? block_tick_kinds::state_at(reads, at) : nullptr;
  if (!state) return TickOutcome::Deferred;
  static constexpr std::array<NamedBlock, 2> kSensors = {NamedBlock::SculkSensor, NamedBlock::CalibratedSculkSensor};
  // The size test must come first, as the variant indexes the array. If the block is no longer the
  // kind of sensor the tick was made for, the tick is used up without a change.
  if (tick.payload.variant >= kSensors.size() ||
      !block_tick_kinds::traits_at(reads, at).is(kSensors[tick.payload.variant])) {
    block_tick_kinds::mark_chunk(context.ticks, at);
    return TickOutcome::Consumed;
  }
  const std::optional<SculkSensorState> sensor = parse_sculk_sensor_state(*state);
  if (!sensor) return TickOutcome::Deferred;
  if (sensor->phase == SensorPhase::Inactive) {
    block_tick_kinds::mark_chunk(context.ticks, at);
    return TickOutcome::Consumed;
  }
  const bool cooling = sensor->phase == SensorPhase::Active;
  SculkSensorState next = *sensor;
  next.phase = cooling ? SensorPhase::Cooldown : SensorPhase::Inactive;
  if (cooling) next.power = 0;
  const std::optional<BlockState> built = sculk_sensor_block_state(next);
  // The state was parsed from a real block just above, so failing to build it again is treated as
  // a broken invariant.
  if (!built) fatal("validated sensor state");
  const BlockStateId id = intern_block_state(context.tables, *built);
  const IVec3 relative = *local_from_world(reads.world, at);
  if (!plan_block_change_if_any(context.writes.plan_reads(), relative, id, false, false)) return TickOutcome::Deferred;
  if (!plan_and_commit_block_change(context.writes, relative, id, 0)) return TickOutcome::Deferred;

  if (cooling) {
    scheduled_ticks::schedule_sculk_sensor_tick(context.schedule.scheduled, context.schedule.scheduled_chunks,
                                                context.schedule.now(), at, sensor->variant, kCooldownTicks);
    // Runs after the commit, so the lamps see the power already at 0. The cells round the block
    // below are included: for a sensor at height 10 this reaches down to 8.
    update_lamps_around(context, relative);
    if (const std::optional<IVec3> below = checked_add(relative, {0, -1, 0})) update_lamps_around(context, *below);
  } else if (!sensor->waterlogged) {
    // Drawn only when the sound plays, so a waterlogged sensor leaves the generator untouched. A
    // draw of 0.5 gives a pitch of 0.9.
    const float f = context.world_random.next_float();
    context.queues.sound_events.push(SoundRecord{SoundText::fixed(kClickingStop), 1.0f, 0.8f + 0.2f * f,
                                                 PositionedSoundCategory::Block, at.x + 0.5, at.y + 0.5, at.z + 0.5});
  }
  block_tick_kinds::mark_chunk(context.ticks, at);
  return TickOutcome::Consumed;
}

}  // namespace sculk_phase
}  // namespace loam
