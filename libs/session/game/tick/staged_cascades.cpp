/*
 * Carries out due frosted ice, water and bubble column ticks, each of which can change several
 * blocks. Both entry points check that the expected block is still there, let a rule list its
 * changes in a staging object, and plan the block changes before writing one. A second pass then
 * walks the list in order, planning again and committing block changes and scheduling follow-up
 * ticks in between. Deferred comes back when the tick has to be tried again, Consumed when it is
 * finished, even if the cascade had to stop partway.
 */
#include "session/game/tick/staged_cascades.h"

#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/fluids/bubble_column_staging.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/fluid_tick_phase.h"
#include "session/game/world/neighbour_scheduling.h"
#include "session/game/world/tick_scheduling.h"
#include "session/game/world/world_phases.h"
#include "world/block_traits.h"

namespace loam::staged_cascades {
namespace {

// Runs the rule of the same name on a staging object and hands over its changes; on an error it
// returns early and `out` keeps what it held.
Result<void> frosted_ice_tick(const IceReads& reads, std::vector<FrostedIceEntry>& out, const IVec3& relative,
                              std::uint8_t age, Lcg48Random& random) {
  IceStaging staging(reads, age);
  LOAM_TRY(frosted_ice::frosted_ice_tick(staging, relative, age, random));
  out = std::move(staging.changes);
  return {};
}

// Delays in ticks: the first is for the column ticks a frosted ice cascade asks for, the other
// three for fluid ticks out of a bubble column cascade.
constexpr std::int32_t kWaterColumnDelay = 20;
constexpr std::int32_t kWaterDelay = 5;
constexpr std::int32_t kLavaDelay = 30;
constexpr std::int32_t kFastLavaDelay = 10;

// The age of a frosted ice state with exactly one property, "age", holding 0 to 3.
std::optional<std::uint8_t> frosted_ice_age(const BlockState& state) {
  if (state.properties.size() != 1) return std::nullopt;
  const auto it = state.properties.find("age");
  // The length is tested before the first character is read, so an empty value or one like "10"
  // yields no age, while "2" yields 2.
  if (it == state.properties.end() || it->second.size() != 1 || it->second[0] < '0' || it->second[0] > '3')
    return std::nullopt;
  return static_cast<std::uint8_t>(it->second[0] - '0');
}

// Meant for types 0 and 1, the block changes. Type 0 with value 2 becomes ice of age 2; type 1
// becomes air for value 1 and water of level 0 for other values.
BlockState ice_target(const FrostedIceEntry& entry) {
  if (entry.type == 0) return BlockState{"voxelmoor:frosted_ice", {{"age", std::to_string(entry.value)}}};
  if (entry.value == 1) return BlockState{"voxelmoor:air", {}};
  return BlockState{"voxelmoor:water", {{"level", "0"}}};
}

}  // namespace

TickOutcome run_frosted_ice(DueTickContext& context, const DueTick& tick) {
  const BlockReads& reads = context.reads;
  context.phases.ice_tick = 1;
  const IVec3& at = tick.payload.position;
  if (!block_tick_kinds::runnable(reads, at)) return TickOutcome::Deferred;
  const BlockState* state = block_tick_kinds::state_at(reads, at);
  // The block changed since the tick was queued, so the tick is used up without acting and its
  // chunk is still marked.
  if (!state || !block_tick_kinds::traits_at(reads, at).is(NamedBlock::FrostedIce)) {
    block_tick_kinds::mark_chunk(context.ticks, at);
    return TickOutcome::Consumed;
  }
  const std::optional<std::uint8_t> age = frosted_ice_age(*state);
  if (!age) return TickOutcome::Deferred;

  // The cascade draws from a copy, so that a cascade put back before any commit retries with the
  // same numbers.
  const IVec3 relative = *local_from_world(reads.world, at);
  Lcg48Random random = context.world_random;
  std::vector<FrostedIceEntry> cascade;
  if (!frosted_ice_tick(context.ice, cascade, relative, *age, random)) return TickOutcome::Deferred;

  // An id is stored for block changes alone; an empty slot tells the second pass that the entry
  // schedules or notifies instead.
  std::vector<std::optional<BlockStateId>> staged(cascade.size());
  for (std::size_t i = 0; i < cascade.size(); ++i) {
    const FrostedIceEntry& entry = cascade[i];
    if (entry.type > 1) continue;
    const BlockStateId id = intern_block_state(context.tables, ice_target(entry));
    // This plan is thrown away: it only shows that the change can be planned. Nothing is committed
    // yet and the world's generator has not advanced, so deferring here lets the whole tick start
    // over.
    if (!plan_block_change_if_any(context.writes.plan_reads(), entry.position, id, entry.type == 1, false))
      return TickOutcome::Deferred;
    staged[i] = id;
  }

  // Kept so that a cascade that stops before its first commit can give its draws back.
  const Lcg48Random before = context.world_random;
  context.world_random = random;
  block_tick_kinds::mark_chunk(context.ticks, at);
  context.phases.ice_cascade = 1;
  // The cascade carries its own ice ticks and their draws; a commit must not schedule another.
  context.changes.frosted_ice_batch = 1;
  // Counts block commits, which decide below whether a stopped cascade may be retried. The loop
  // ends through `stopped` and not by returning, so that both cascade flags are cleared after it.
  std::size_t committed = 0;
  bool stopped = false;
  for (std::size_t i = 0; i < cascade.size() && !stopped; ++i) {
    const FrostedIceEntry& entry = cascade[i];
    if (staged[i]) {
      // Planned again because earlier entries of this cascade may have changed the blocks this one
      // depends on.
      const std::optional<BlockChange> plan =
          plan_block_change_if_any(context.writes.plan_reads(), entry.position, *staged[i], false, false);
      if (!plan) {
        stopped = true;
        break;
      }
      pipeline::commit(context.writes, entry.position, *staged[i], false, std::move(*plan));
      if (entry.type == 1) recheck_fluid_source(reads, context.schedule, entry.position, *staged[i]);
      ++committed;
      continue;
    }
    // Types 0 and 1 received an id in the first pass and were handled above, so they do not reach
    // the default. Only the water tick, type 3, can stop the cascade from here.
    switch (entry.type) {
      case 2: schedule_frosted_ice_tick(context.schedule, entry.position, entry.delay); break;
      case 3: stopped = !schedule_water_tick_at(reads, context.schedule, entry.position); break;
      case 4: notify_neighbour_ticks(reads, context.schedule, entry.position, entry.value != 0); break;
      case 5:
        schedule_bubble_column_tick(context.schedule, entry.position, ColumnTickBlock::Water, kWaterColumnDelay);
        break;
      default: fatal("internal error: entered unreachable code: block changes have a replacement");
    }
  }
  context.phases.ice_cascade = 0;
  context.changes.frosted_ice_batch = 0;
  if (!stopped) return TickOutcome::Consumed;
  // Committed blocks stay, so a retry would apply them twice. If the second of three block changes
  // fails, `committed` is 1 and the tick ends with a diagnostic; if the first fails, it is 0, the
  // generator is restored and the tick is deferred.
  if (committed != 0) {
    context.diagnostics.emplace_back(kIceCascadeChangedText);
    return TickOutcome::Consumed;
  }
  context.world_random = before;
  return TickOutcome::Deferred;
}

// Serves two kinds of tick: the payload's variant tells whether a bubble column or water must
// still stand at the position, and which rule runs.
TickOutcome run_water_column(DueTickContext& context, const DueTick& tick) {
  const BlockReads& reads = context.reads;
  const IVec3& at = tick.payload.position;
  const BlockState* state = block_tick_kinds::runnable(reads, at) ? block_tick_kinds::state_at(reads, at) : nullptr;
  if (!state) {
    context.phases.fluid_changed = 1;
    return TickOutcome::Deferred;
  }
  const bool column = static_cast<ColumnTickBlock>(tick.payload.variant) == ColumnTickBlock::BubbleColumn;
  const BlockTraits traits = block_tick_kinds::traits_at(reads, at);
  if (!traits.is(column ? NamedBlock::BubbleColumn : NamedBlock::Water)) {
    block_tick_kinds::mark_chunk(context.ticks, at);
    return TickOutcome::Consumed;
  }
  context.phases.fluid_changed = 1;
  // Both rules take the tags as input, so without them the tick waits.
  if (!reads.installed.bubble_column_tags) return TickOutcome::Deferred;
  const Shared<BubbleColumnTags> tags = *reads.installed.bubble_column_tags;
  const IVec3 relative = *local_from_world(reads.world, at);
  BubbleStaging staging{reads, *tags, {}, {}};
  const BlockState current = *state;
  Result<void> staged;
  if (column) {
    // A column whose state gives no drag counts as a failure, as does water without a readable
    // level in the other branch; both defer the tick below, before any change.
    staged = bubble_column_drag(current, traits) ? bubble_column_staging::column_tick(staging, relative, *tags)
                                                 : Result<void>(fail("unsupported bubble column state"));
  } else {
    const Result<std::uint8_t> level = water_state_level(current);
    staged = level ? bubble_column_staging::water_tick(staging, relative, current, *tags)
                   : Result<void>(std::unexpected(level.error()));
  }
  if (!staged) return TickOutcome::Deferred;

  // As with ice, each block change gets its id and a trial plan before the first commit.
  std::vector<std::optional<BlockStateId>> ids(staging.changes.size());
  for (std::size_t i = 0; i < staging.changes.size(); ++i) {
    const BubbleChange& change = staging.changes[i];
    if (change.kind != BubbleChange::Kind::Block) continue;
    const BlockStateId id = intern_block_state(context.tables, change.state);
    if (!plan_block_change_if_any(context.writes.plan_reads(), change.position, id, false, false))
      return TickOutcome::Deferred;
    ids[i] = id;
  }
  block_tick_kinds::mark_chunk(context.ticks, at);
  for (std::size_t i = 0; i < staging.changes.size(); ++i) {
    const BubbleChange& change = staging.changes[i];
    switch (change.kind) {
      case BubbleChange::Kind::Block: {
        if (!ids[i]) fatal("internal error: entered unreachable code");
        const std::optional<BlockChange> plan =
            plan_block_change_if_any(context.writes.plan_reads(), change.position, *ids[i], false, false);
        // Unlike the ice cascade, this one is consumed even when its first change fails here.
        if (!plan) {
          context.diagnostics.emplace_back(kBubbleCascadeChangedText);
          return TickOutcome::Consumed;
        }
        pipeline::commit(context.writes, change.position, *ids[i], false, std::move(*plan));
        break;
      }
      case BubbleChange::Kind::FluidTick: {
        const bool lava = change.fluid.fluid == FluidState::Fluid::Lava;
        // Water waits 5 ticks; lava waits 10 when `fast_lava` is set and 30 otherwise.
        const std::int32_t delay = !lava ? kWaterDelay : context.fast_lava ? kFastLavaDelay : kLavaDelay;
        fluid_ticks::schedule_fluid_tick(context.schedule, change.position, change.fluid, delay);
        break;
      }
      case BubbleChange::Kind::ColumnTick:
        schedule_bubble_column_tick(context.schedule, change.position, change.variant, change.delay);
        break;
      default: fatal("internal error: entered unreachable code");
    }
  }
  return TickOutcome::Consumed;
}

}  // namespace loam::staged_cascades
