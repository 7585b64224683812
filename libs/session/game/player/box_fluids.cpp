/*
 * Measures the fluids, fire-like blocks and bubble columns that the player's box stands in or
 * passes through, by turning the box into an Aabb, running the shared walks over the block reads
 * and repacking their results in the player's own records. The contact lists number their
 * sub-steps 0 to 2, and the bubble column test takes such a number to check the box again at that
 * point of the movement. Failure is kept apart from an empty result throughout, so a caller can
 * tell nothing met from not known.
 */
#include "session/game/player/box_fluids.h"

#include <algorithm>
#include <cmath>

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/movement/movement_queries.h"
#include "session/entities/fire_contact.h"
#include "session/game/state/loaded_game.h"
#include "world/fluid_bubble.h"
#include "world/fluid_entity.h"

namespace loam::box_fluids {

namespace {

Aabb aabb_of(const PlayerBox& box) { return Aabb{box.min, box.max}; }

FluidPart fluid_part(const FluidContact& contact) {
  return FluidPart{contact.height, contact.flow, static_cast<std::int32_t>(contact.cell_count)};
}

// The index of an axis among the sub-steps of a movement: y first, then the larger horizontal axis of
// the movement, as the fire and fluid walks split it.
std::uint8_t step_of_axis(Axis axis, const std::array<double, 3>& movement) {
  if (axis == Axis::Y) return 0;
  // The comparison is strict, so x goes first when both horizontal distances are equal.
  const bool z_first = std::abs(movement[2]) > std::abs(movement[0]);
  // For a movement of (0.2, -0.1, 0.5) z is the larger, so Z gives 1 and X gives 2; for (0.5,
  // -0.1, 0.2) the two swap.
  return (axis == Axis::Z) == z_first ? 1 : 2;
}

}  // namespace

// A cell under the same fluid is full; a surface cell is as high as its amount.
float fluid_height(const BlockReads& reads, const IVec3& position, const FluidState& fluid) {
  const std::optional<IVec3> relative = reads.relative_position(position);
  // A position that has no origin-relative form cannot be looked up, so the height comes from the
  // amount alone and the cell above is not considered: an amount of 8 gives about 0.89.
  if (!relative) return static_cast<float>(fluid.amount) / 9.0f;
  return fluid::fluid_height_at(fluid_query_context(reads), *relative, fluid.fluid);
}

FluidMeasurement measure_fluids(const BlockReads& reads, const PlayerBox& box, double eye_y) {
  const std::array<FluidContact, 2> contact = fluid::box_contact(aabb_of(box), eye_y, fluid_query_context(reads));
  // The eye flag is taken from the first contact alone; the second contact gives its height, flow
  // and cell count.
  return FluidMeasurement{fluid_part(contact[0]), static_cast<std::uint8_t>(contact[0].eyes ? 1 : 0),
                          fluid_part(contact[1])};
}

// The contact list below casts a fluid kind to FluidCellKind by its number, so moving Lava or the
// end value in just one of the enums stops the build here.
static_assert(static_cast<std::uint8_t>(FluidState::Fluid::Lava) == static_cast<std::uint8_t>(FluidCellKind::Lava) &&
              static_cast<std::uint8_t>(FluidState::Fluid::None) == static_cast<std::uint8_t>(FluidCellKind::End));

std::optional<std::vector<FluidCellContact>> box_fluid_contacts(const BlockReads& reads, const PlayerBox& box,
                                                                const std::array<double, 3>& movement) {
  const std::optional<std::vector<TouchedFluid>> touched =
      fluid::touched_fluid_blocks(aabb_of(box), movement, movement, fluid_query_context(reads));
  // An empty list means that the walk ran and met nothing; a failed walk must not be reported that
  // way.
  if (!touched) return std::nullopt;
  std::vector<FluidCellContact> out;
  out.reserve(touched->size());
  for (const TouchedFluid& t : *touched)
    out.push_back(FluidCellContact{t.position, step_of_axis(t.axis, movement), static_cast<FluidCellKind>(t.kind)});
  return out;
}

std::optional<std::vector<FireContact>> fire_contacts(const BlockReads& reads, const PlayerBox& box,
                                                      const std::array<double, 3>& movement) {
  const std::optional<std::vector<PathContact>> found =
      fire_contact::collect_path_contacts(aabb_of(box), movement, movement, fluid_query_context(reads));
  if (!found) return std::nullopt;
  std::vector<FireContact> out;
  out.reserve(found->size());
  // These contacts already carry their sub-step, so no axis has to be turned into a number as for
  // the fluids.
  for (const PathContact& c : *found) out.push_back(FireContact{c.pos, c.step, c.kind, c.variant});
  return out;
}

// The column counts once the moving box really overlaps its cell; then the block above tells whether
// the player is inside it or at its surface.
ColumnContact bubble_column_contact(const BlockReads& reads, const PlayerBox& box,
                                    const std::array<double, 3>& movement, std::uint8_t order, const IVec3& block) {
  // Sub-steps end at 2, so a larger order is read as the last one.
  if (!fire_contact::still_touching(aabb_of(box), movement, movement, std::min<std::uint8_t>(order, 2), block))
    return ColumnContact::NotTouching;
  std::int32_t above_y = 0;
  // A block at the highest 32-bit y has no cell above it, and a plain addition would overflow.
  if (__builtin_add_overflow(block.y, 1, &above_y)) return ColumnContact::Unknown;
  const auto [loaded, id] = reads.full_chunk_block_at(IVec3{block.x, above_y, block.z});
  if (!loaded) return ColumnContact::Unknown;
  const BlockState* state = reads.world.world->state(id);
  // The state, the shape table's range and the shape itself are all tested before the call below
  // dereferences them.
  if (state == nullptr || id >= reads.states.collision_shapes.size() || !reads.states.collision_shapes[id])
    return ColumnContact::Unknown;
  // An id without an entry in the fluid table is passed on as no value, which differs from an
  // entry that says there is no fluid.
  const std::optional<FluidState> fluid =
      id < reads.states.fluids.size() ? std::optional<FluidState>(reads.states.fluids[id]) : std::nullopt;
  const OptionalBool top = fluid::bubble_column_top_state(*state, reads.world.world->traits(id),
                                                          reads.states.collision_shapes[id]->size(), fluid);
  if (top == OptionalBool::None) return ColumnContact::Unknown;
  return top == OptionalBool::True ? ColumnContact::Surface : ColumnContact::Inside;
}

}  // namespace loam::box_fluids
