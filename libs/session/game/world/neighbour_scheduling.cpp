/*
 * Schedules the follow-up ticks of blocks around a change and commits single block changes. Both
 * scheduling functions convert the position to world coordinates, read the block through
 * runnable_block and skip whatever that cannot supply. Ticks themselves are stored under
 * origin-relative positions by the shared schedulers.
 */
#include "session/game/world/neighbour_scheduling.h"

#include <utility>

#include "core/checked_position.h"
#include "session/blocks/changes/block_reads.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/fluid_tick_phase.h"
#include "session/residency/neighbour_ticks.h"
#include "world/block_traits.h"

namespace loam {
namespace {

// The block at a world position as the tick runner reads it: none when its chunk is not resident and
// full, or when the stored id is unknown; air outside the build height or where nothing is stored.
std::optional<BlockStateId> runnable_block(const BlockReads& reads, const IVec3& at) {
  if (!reads.chunk_full_at(at.x, at.z)) return std::nullopt;
  const BlockStateId id = reads.block_at(at);
  // Callers use the id to look up state and traits without a further check, so an id past the
  // table must stop here.
  if (id >= reads.world.world->block_states.size()) return std::nullopt;
  return id;
}

FluidState fluid_of(const StateCaches& states, BlockStateId id) {
  // The fluid table may be shorter than the id requires; such an id reads as a default fluid
  // state.
  return id < states.fluids.size() ? states.fluids[id] : FluidState{};
}

}  // namespace

bool schedule_water_tick_at(const BlockReads& reads, const TickSchedule& schedule, const IVec3& relative) {
  const std::optional<IVec3> at = world_from_local(reads.world, relative);
  if (!at) return false;
  const std::optional<BlockStateId> id = runnable_block(reads, *at);
  if (!id) return false;
  const FluidState fluid = fluid_of(reads.states, *id);
  // The flag alone does not tell which fluid it is, so the kind is tested too and lava gets no
  // tick.
  if (!reads.world.world->traits(*id).has(BlockFlag::FluidBlock) || fluid.fluid != FluidState::Fluid::Water)
    return false;
  fluid_ticks::schedule_fluid_tick(schedule, relative, fluid, 5);
  return true;
}

void notify_neighbour_ticks(const BlockReads& reads, const TickSchedule& schedule, const IVec3& relative,
                            bool admit_flowing) {
  for (const IVec3& step : kNeighbourOffsets) {
    const std::optional<IVec3> neighbour = checked_add(relative, step);
    // A neighbour that cannot be read is passed over on its own; the remaining sides are still
    // served.
    if (!neighbour) continue;
    const std::optional<IVec3> at = world_from_local(reads.world, *neighbour);
    if (!at) continue;
    const std::optional<BlockStateId> id = runnable_block(reads, *at);
    if (!id) continue;
    const std::string& name = reads.world.world->state(*id)->name;
    if (const std::optional<std::uint8_t> kind = neighbour_ticks::falling_kind(name))
      loam::schedule_block_tick_of_kind(schedule, *neighbour, *kind);
    const FluidState fluid = fluid_of(reads.states, *id);
    // Separate from the falling test above, so neither result hides the other. Flowing water needs
    // admit_flowing; a source does not.
    if (reads.world.world->traits(*id).has(BlockFlag::FluidBlock) && fluid.fluid == FluidState::Fluid::Water &&
        (admit_flowing || fluid.source))
      fluid_ticks::schedule_fluid_tick(schedule, *neighbour, fluid, 5);
  }
}

bool plan_and_commit_block_change(BlockWrites& writes, const IVec3& relative, BlockStateId state, std::uint8_t flags) {
  // Planning only reads, so a missing plan leaves the world untouched. The flags count only as
  // zero or non-zero: 1 and 3 act alike.
  std::optional<BlockChange> plan = plan_block_change_if_any(writes.plan_reads(), relative, state, flags != 0, false);
  if (!plan) return false;
  pipeline::commit(writes, relative, state, (flags != 0), std::move(std::move(*plan)));
  return true;
}

}  // namespace loam
