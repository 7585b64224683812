/*
 * Finds the bubble columns a moving box touches and reports, for each, the contact's variant and
 * whether the block above is open. A bounded scan of the swept cells comes first and can end the
 * query early when no column is there. Otherwise the contact walk supplies the candidates, which
 * are tested again before the block above is examined. Doubt is carried through as an empty
 * optional or OptionalBool::None, so callers can tell "no contact" from "could not decide".
 */
#include "world/fluid_bubble.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/checked_position.h"
#include "core/saturating.h"
#include "world/block_traits.h"
#include "world/fluid_cell.h"

namespace loam::fluid {
namespace {

// Whether the box's path is known to touch no column, read without the walk.
bool clearly_no_column(const FluidQueryContext& context, const Aabb& box, const DVec3& movement) {
  // Missing bounds mean the scan cannot vouch for the path, so false here sends the caller on to
  // the full walk; it does not mean a column was found.
  const std::optional<BubbleScanBounds> bounds = bubble_scan_bounds(box, movement);
  if (!bounds) return false;
  const auto& [lo, hi] = *bounds;
  // The counters are 64-bit because hi may be the largest 32-bit value, where a 32-bit counter
  // would overflow on its last increment.
  for (std::int64_t x = lo[0]; x <= hi[0]; ++x) {
    for (std::int64_t y = lo[1]; y <= hi[1]; ++y) {
      for (std::int64_t z = lo[2]; z <= hi[2]; ++z) {
        const std::optional<BlockStateId> id = readable_state(
            context, {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(z)});
        if (!id) return false;
        if (!context.world->state(*id) || context.world->traits(*id).is(NamedBlock::BubbleColumn)) return false;
      }
    }
  }
  return true;
}

// The "drag" of a bubble column, its only property.
OptionalBool column_drag(const BlockState& state) {
  if (state.properties.size() != 1) return OptionalBool::None;
  const auto drag = state.properties.find("drag");
  if (drag == state.properties.end()) return OptionalBool::None;
  if (drag->second == "true") return OptionalBool::True;
  if (drag->second == "false") return OptionalBool::False;
  return OptionalBool::None;
}

}  // namespace

std::optional<BubbleScanBounds> bubble_scan_bounds(const Aabb& box, const DVec3& movement) {
  constexpr double kShrink = 0.00001;
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  BubbleScanBounds bounds;
  std::uint64_t blocks = 1;
  for (std::size_t a = 0; a < 3; ++a) {
    if (!std::isfinite(box.min[a]) || !std::isfinite(box.max[a]) || !std::isfinite(movement[a])) return std::nullopt;
    // The box must keep a non-negative extent after losing kShrink on both sides, so it has to be
    // about 0.00002 thick. The shrink serves this test only; the bounds below use the full box.
    if (!(box.max[a] - kShrink >= box.min[a] + kShrink)) return std::nullopt;
    const double from = box.min[a] + std::min(movement[a], 0.0);
    const double to = box.max[a] + std::max(movement[a], 0.0);
    // Two finite values can still add up to infinity, and this range test refuses that too. For an
    // accepted axis, min 0.3, max 0.9 and movement -0.5 give -0.2 to 0.9, hence blocks -1 to 0.
    if (!(from >= kLow && from <= kHigh && to >= kLow && to <= kHigh)) return std::nullopt;
    bounds.lo[a] = saturating_floor<std::int32_t>(from);
    bounds.hi[a] = saturating_floor<std::int32_t>(to);
    // Widened before subtracting, since the span between two 32-bit values may not fit in 32 bits.
    // The limit is tested after each axis, so an oversized box stops early.
    blocks *= static_cast<std::uint64_t>(static_cast<std::int64_t>(bounds.hi[a]) - bounds.lo[a] + 1);
    if (blocks > kMaxBubbleScanBlocks) return std::nullopt;
  }
  return bounds;
}

// Without an id only the kind is wanted, so the name is compared rather than classified.
OptionalBool bubble_column_drag(const BlockState& state) {
  return block_traits::is_named(state.name, NamedBlock::BubbleColumn) ? column_drag(state) : OptionalBool::None;
}

// None covers two cases here: the block is not a bubble column, or it is one whose properties are
// not exactly a readable drag.
OptionalBool bubble_column_drag(const BlockState& state, const BlockTraits& traits) {
  return traits.is(NamedBlock::BubbleColumn) ? column_drag(state) : OptionalBool::None;
}

// True means the block holds no fluid and has no collision boxes; fluid or at least one box gives
// False. None means the state is malformed or its fluid could not be confirmed.
OptionalBool bubble_column_top_state(const BlockState& state, const BlockTraits& traits, std::size_t box_count,
                                     const std::optional<FluidState>& cached_fluid) {
  if (traits.is(NamedBlock::BubbleColumn) && bubble_column_drag(state, traits) == OptionalBool::None)
    return OptionalBool::None;
  if (const auto w = state.properties.find("waterlogged");
      w != state.properties.end() && w->second != "true" && w->second != "false")
    return OptionalBool::None;
  if (traits.has(BlockFlag::FluidBlock) && !(state.properties.size() == 1 && state.properties.contains("level")))
    return OptionalBool::None;
  const Result<FluidState> read = state.fluid_state();
  if (!read) return OptionalBool::None;
  const bool holds = read->fluid != FluidState::Fluid::None;
  // The fluid read from the state must agree with the cached one: equal when there is fluid,
  // absent when there is none. A mismatch leaves the answer undecided.
  if (holds ? !(cached_fluid && *cached_fluid == *read) : cached_fluid.has_value()) return OptionalBool::None;
  return !holds && box_count == 0 ? OptionalBool::True : OptionalBool::False;
}

std::optional<std::vector<BubbleContact>> bubble_column_contacts(const FluidQueryContext& context, const Aabb& box,
                                                                 const DVec3& movement, const DVec3& order,
                                                                 BlockContactWalk& walk) {
  // An empty list is a definite answer of no contacts, unlike the nullopt returned below.
  if (clearly_no_column(context, box, movement)) return std::vector<BubbleContact>{};
  std::optional<std::vector<BlockContact>> touched = walk.collect(box, movement, order);
  if (!touched) return std::nullopt;
  std::vector<BubbleContact> contacts;
  for (const BlockContact& contact : *touched) {
    if (contact.kind != kBubbleColumnContact || !walk.still_touching(box, movement, order, contact)) continue;
    // A column at the highest 32-bit y has no representable block above it, so the whole query is
    // given up, along with contacts already gathered.
    const std::optional<IVec3> above = checked_add(contact.position, {0, 1, 0});
    if (!above) return std::nullopt;
    const std::optional<BlockStateId> id = readable_state(context, *above);
    if (!id) return std::nullopt;
    const BlockState* state = context.world->state(*id);
    // The id is checked against the table size before it is used as an index, and an entry without
    // a shape also ends the query.
    if (!state || *id >= context.collision_shapes.size() || !context.collision_shapes[*id]) return std::nullopt;
    const OptionalBool top = bubble_column_top_state(*state, context.world->traits(*id),
                                                     context.collision_shapes[*id]->size(), cached_fluid(context, *id));
    if (top == OptionalBool::None) return std::nullopt;
    // None has already returned above, so the stored byte can only stand for True or False.
    contacts.push_back(BubbleContact{contact.position, contact.variant, static_cast<std::uint8_t>(top)});
  }
  return contacts;
}

}  // namespace loam::fluid
