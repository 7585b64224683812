#pragma once

// The stages the dropped-item and experience-orb ticks share. Both entities keep the same fall
// records, meet the same bubble columns and stand on the same support, so each stage is written
// once over either of them.

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/checked_position.h"
#include "core/position.h"
#include "core/saturating.h"
#include "session/entities/item_tick.h"
#include "world/block_traits.h"

namespace loam::entity_stages {

// Whether two boxes overlap with room between them: touching faces are no overlap.
inline bool strictly_overlap(const Aabb& a, const Aabb& b) {
  return a.min[0] < b.max[0] && a.max[0] > b.min[0] && a.min[1] < b.max[1] && a.max[1] > b.min[1] &&
         a.min[2] < b.max[2] && a.max[2] > b.min[2];
}

// The fall records of an entity the tick made itself; one read from a save keeps only the saved one.
template <typename Entity>
void reset_fall(Entity& entity) {
  if (entity.saved_fall_distance) entity.saved_fall_distance = 0.0;
  if (entity.identity != EntityIdentityTag::Saved) entity.fall_distance = 0.0;
}

// Water ends a fall; lava halves it.
template <typename Entity>
void settle_fall_in_fluids(Entity& entity, double water, double lava) {
  if (water > 0) {
    reset_fall(entity);
  } else if (lava > 0) {
    if (entity.saved_fall_distance) *entity.saved_fall_distance /= 2.0;
    if (entity.identity != EntityIdentityTag::Saved) entity.fall_distance /= 2.0;
  }
}

// One bubble column the entity's move met: the drag or the lift, the fall it ends inside the column,
// and the surface's effect at its top (where the top is within the coordinate range).
template <typename Entity>
void meet_bubble_column(Entity& entity, const BubbleContact& column, EntityWorld& world, const IVec3& origin) {
  double& vy = entity.motion[1];
  if (column.drag) {
    vy = std::max(vy - 0.03, column.at_top ? -0.9 : -0.3);
  } else {
    vy = column.at_top ? std::min(vy + 0.1, 1.8) : std::min(vy + 0.06, 0.7);
  }
  if (!column.at_top) reset_fall(entity);
  world.note_bubble_column_contact();
  if (column.at_top) {
    if (const std::optional<IVec3> at = checked_add(column.position, origin)) world.bubble_column_surface_effect(*at);
  }
}

// The block an entity on the ground stands on (`relative` to the origin), searched under its own
// footprint first and, when that finds none and the last tick found one, under the footprint it
// came from. Off the ground there is no support.
template <typename Entity>
std::optional<IVec3> find_support(Entity& entity, EntityWorld& world, const DVec3& relative, double half_width,
                                  const DVec3& moved) {
  if (!entity.on_ground) {
    entity.unsupported_on_ground = false;
    return std::nullopt;
  }
  std::optional<IVec3> support = world.find_supporting_block(relative, half_width, {0, 0, 0});
  if (!support && !entity.unsupported_on_ground)
    support = world.find_supporting_block(relative, half_width, {-moved[0], 0, -moved[2]});
  entity.unsupported_on_ground = !support;
  return support;
}

// The block whose friction and bounce act on an entity on the ground: a wall or fence gate support
// itself, else the block half a block below the entity over the support's column (or its own).
inline std::optional<EntityBlock> block_below(EntityWorld& world, const DVec3& relative,
                                              const std::optional<IVec3>& support) {
  constexpr double kSupportDrop = 0.5000010132789612;
  const std::int32_t y = saturating_floor<std::int32_t>(relative[1] - kSupportDrop);
  if (!support) {
    return world.block_at(
        IVec3{saturating_floor<std::int32_t>(relative[0]), y, saturating_floor<std::int32_t>(relative[2])});
  }
  const std::optional<EntityBlock> on = world.block_at(*support);
  const IVec3 b = on && (on->traits.has(BlockFlag::Wall) || on->traits.has(BlockFlag::FenceGate))
                      ? *support
                      : IVec3{support->x, y, support->z};
  // Mostly the support itself, which is not read twice.
  return b == *support ? on : world.block_at(b);
}

// Whether a burning entity's rain cell (its feet and `height` above, relative to the origin) lies
// outside the coordinate range, where the demo world cannot say whether it rains.
inline bool rain_cell_unknown(const DVec3& relative, double height) {
  return !checked_floor_i32(relative[0]) || !checked_floor_i32(relative[1]) || !checked_floor_i32(relative[2]) ||
         !checked_floor_i32(relative[1] + height);
}

}  // namespace loam::entity_stages
