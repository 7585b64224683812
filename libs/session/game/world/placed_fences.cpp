/*
 * Puts fences down from the player's hand and corrects a single arm when one neighbour changes.
 * Placement is a link in a chain: it hands back the earlier answer unless it gets as far as
 * writing the block, and it builds the state with its arms in one go. The update path takes one
 * direction per call and writes only when arm_update yields a state. Both let
 * collision::fence_family decide what counts as a fence.
 */
#include "session/game/world/placed_fences.h"

#include <utility>

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/placement/fences.h"
#include "session/blocks/placement/placement.h"
#include "session/entities/falling_block.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/fluid_tick_phase.h"
#include "session/game/world/neighbour_scheduling.h"
#include "session/game/world/player_placement.h"
#include "session/residency/tick_queues.h"
#include "world/collision.h"

namespace loam {

namespace fences {

bool connection_state_update(BlockWrites& writes, const TickSchedule& schedule, const StateTables& tables,
                             std::uint8_t fast_lava, const IVec3& fence, BlockStateId fence_state,
                             const IVec3& direction, BlockStateId neighbour_state) {
  const BlockState* state = writes.world.world->state(fence_state);
  if (state == nullptr) return false;
  const OptionalBool waterlogged = collision::fence_family(*state, writes.world.world->traits(fence_state));
  if (waterlogged == OptionalBool::None) return false;
  if (waterlogged == OptionalBool::True) {
    // Done before the tag and neighbour checks, so a waterlogged fence gets its fluid tick even
    // when no arm can be worked out. Lava waits 10 with fast_lava set and 30 without; any other
    // fluid waits 5.
    if (const std::optional<FluidState> fluid = writes.reads().ticking_fluid(fence_state)) {
      const std::int32_t delay = fluid->fluid == FluidState::Fluid::Lava ? (fast_lava != 0 ? 10 : 30) : 5;
      fluid_ticks::schedule_fluid_tick(schedule, fence, *fluid, delay);
    }
  }
  const BlockState* neighbour = writes.world.world->state(neighbour_state);
  // Missing tags or an unknown neighbour leave the arm as it is, yet the answer stays true because
  // the block has already proved to be a fence.
  if (!writes.installed.fence_connection_tags || neighbour == nullptr) return true;
  std::optional<BlockState> changed = fences::arm_update(**writes.installed.fence_connection_tags, *state, *neighbour,
                                                         writes.world.world->traits(neighbour_state), direction);
  if (!changed) return true;
  plan_and_commit_block_change(writes, fence, intern_block_state(tables, std::move(*changed)), 3);
  return true;
}

PlaceAnswer place_fence(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) {
  if (previous.placed()) return previous;
  const std::optional<placement::HeldStack> held =
      placement::held_stack(*game.inventory, [](std::string_view id) { return id.ends_with("_fence"); });
  if (!held || !placement::stack_check(*held->stack) || !game.installed.fence_connection_tags) return previous;
  const std::optional<IVec3> target = placement::placement_position(BlockReads(game), hit);
  if (!target) return previous;
  const std::optional<ReadBlock> current = read_full(BlockReads(game), *target);
  if (!current) return previous;
  Result<BlockState> state = fences::placement_state(held->stack->id, current->id,
                                                     **game.installed.fence_connection_tags, BlockReads(game), *target);
  if (!state) return previous;
  // Traits are looked up by id, so the state has to be interned before the family check can refuse
  // it. The reference below is taken only afterwards, because interning can move the registry.
  const BlockStateId id = intern_block_state(StateTables(game), std::move(*state));
  const BlockState& fence = *game.world.world->state(id);
  const BlockTraits traits = game.world.world->traits(id);
  // Only the fence families place as a fence; any other "_fence" item is not one.
  if (collision::fence_family(fence, traits) == OptionalBool::None) return previous;
  const std::optional<CollisionShape> shape = collision::collision_shape(fence, traits);
  // A shape that cannot be determined refuses the placement just as an obstructed one does.
  if (!shape || !placement::placement_unobstructed(BlockReads(game), game.falling.blocks, *target, *shape))
    return previous;
  return placement::place_with_event(BlockChangeContext(game).writes(), GameEventContext(game), *target, id,
                                     held->hand);
}

}  // namespace fences
}  // namespace loam
