/*
 * Places the held slab or stairs as a link of the place chain, or hands back the earlier answer.
 * Both functions check the held stack, choose a target, read the block there, work out the new
 * state and test its shape for obstruction, and only then place it with an event. They differ in
 * the target: a slab may go into the clicked block to make a double slab, while stairs take the
 * general placement position.
 */
#include "session/game/actions/slabs_stairs.h"

#include <cmath>
#include <utility>

#include "core/checked_position.h"
#include "session/blocks/block_reads.h"
#include "session/blocks/placement.h"
#include "session/blocks/slabs_stairs.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/placement.h"
#include "session/items/item_ids.h"

namespace loam {
namespace {

// Both states are worked out from the height of the hit. A NaN fails comparisons silently, so such
// a hit is turned away first.
bool finite_hit(const RayHit& hit) {
  return std::isfinite(hit.point[0]) && std::isfinite(hit.point[1]) && std::isfinite(hit.point[2]);
}

}  // namespace

namespace slabs_stairs {

PlaceAnswer place_slab(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) {
  if (previous.placed()) return previous;
  const std::optional<placement::HeldStack> held =
      placement::held_stack(game, [](std::string_view id) { return slab_kind(id) != kNoSlab; });
  if (!held || !placement::stack_check(*held->stack) || !BlockReads(game).is_known_block(held->stack->id) ||
      !finite_hit(hit))
    return previous;
  const std::string& item = held->stack->id;
  const double hit_y = hit.point[1];
  const std::optional<placement::ReadBlock> clicked = placement::read_full(game, hit.block);
  if (!clicked) return previous;
  // The merge answer and the interaction kind share one number: 2 ends the link, 1 targets the
  // clicked block itself, and anything else targets the neighbour across the hit face. From (4,
  // 40, 4) with face (0, 1, 0) that is (4, 41, 4).
  const std::uint8_t m1 = clicked->state->name == item
                              ? slab_can_merge(*clicked->state, item, true, hit.face, hit_y, hit.block.y)
                              : static_cast<std::uint8_t>(placement_interaction_kind(*clicked->state));
  if (m1 == 2) return previous;
  const std::optional<IVec3> target = m1 == 1 ? std::optional(hit.block) : checked_add(hit.block, hit.face);
  if (!target) return previous;
  const std::optional<placement::ReadBlock> into = placement::read_full(game, *target);
  if (!into) return previous;
  bool double_slab = false;
  if (into->state->name != item) {
    if (placement_interaction_kind(*into->state) != PlaceKind::Replaceable) return previous;
  } else {
    // The neighbour may hold the same slab too, so the merge is tested again for the final target,
    // with `m1 == 1` saying whether that is the clicked block.
    if (slab_can_merge(*into->state, item, m1 == 1, hit.face, hit_y, target->y) != 1) return previous;
    double_slab = true;
  }
  std::optional<BlockState> state =
      slab_placement_state(item, hit.face, hit_y, target->y, placement::is_water_source(game, into->id), double_slab);
  // The shape depends on the finished state, so this test has to follow it.
  if (!state || !placement::shape_unobstructed(game, *target, *state)) return previous;
  return placement::place_with_event(game, *target, std::move(*state), held->hand);
}

PlaceAnswer place_stairs(LoadedGame& game, PlaceAnswer previous, const RayHit& hit) {
  if (previous.placed()) return previous;
  const std::optional<placement::HeldStack> held = placement::held_stack(game, loam::stairs_kind);
  if (!held || !placement::stack_check(*held->stack) || !BlockReads(game).is_known_block(held->stack->id))
    return previous;
  // Stairs also turn with the player, so the yaw must be finite as well.
  if (!std::isfinite(game.player.yaw) || !finite_hit(hit)) return previous;
  const std::optional<IVec3> target = placement::placement_position(game, hit);
  if (!target) return previous;
  const std::optional<placement::ReadBlock> into = placement::read_full(game, *target);
  if (!into) return previous;
  std::optional<BlockState> state =
      stairs_placement_state(held->stack->id, game.player.yaw, hit.face, hit.point[1], target->y,
                             placement::is_water_source(game, into->id), game, *target);
  if (!state || !placement::shape_unobstructed(game, *target, *state)) return previous;
  return placement::place_with_event(game, *target, std::move(*state), held->hand);
}

}  // namespace slabs_stairs
}  // namespace loam
