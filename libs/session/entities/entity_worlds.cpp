/*
 * Answers the entity ticks' collision questions for the demo world by passing the movement
 * functions a shape source made from `world_` on each call; the referenced world must outlive this
 * object.
 */
#include "session/entities/entity_worlds.h"

#include "session/entities/movement.h"

namespace loam {
namespace {

// Turns the `found` flag into an optional, so callers cannot read `pos` when no block was found.
std::optional<IVec3> found(const SupportingBlock& support) {
  if (!support.found) return std::nullopt;
  return support.pos;
}

}  // namespace

DVec3 DemoEntityWorld::move_box(const Aabb& box, const DVec3& motion, bool on_ground) {
  return movement::move_box_against_blocks(box, motion, on_ground, 0.0f, movement::demo_shape_source(world_));
}

bool DemoEntityWorld::box_is_free(const Aabb& box) {
  return movement::box_is_free(box, movement::demo_shape_source(world_));
}

std::optional<IVec3> DemoEntityWorld::find_supporting_block(const DVec3& position, double half_width,
                                                            const DVec3& offset) {
  return found(movement::find_supporting_block(position, half_width, offset, movement::demo_shape_source(world_)));
}

}  // namespace loam
