/*
 * Decides whether the camera is in water, lava, powder snow or none of them. Camera points are
 * local: they are floored to a cell, the cell is moved to world coordinates for the block reads,
 * and the fluid surface is compared with the point's height after adding the origin. Water is
 * tested at the camera itself and comes before the rest; lava and powder snow are then looked for
 * at five offset points, where the first match decides.
 */
#include "session/game/player/camera_fluid.h"

#include <cmath>
#include <optional>

#include "core/checked_position.h"
#include "core/saturating.h"
#include "session/blocks/changes/block_reads.h"
#include "session/game/player/box_fluids.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {
namespace {

IVec3 floored_cell(const std::array<double, 3>& p) {
  // Saturating keeps a huge coordinate at the integer limit, where a plain cast would be
  // undefined.
  return {saturating_floor<std::int32_t>(p[0]), saturating_floor<std::int32_t>(p[1]),
          saturating_floor<std::int32_t>(p[2])};
}

bool all_finite(const std::array<double, 3>& p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// The fluid of a cell, in world coordinates; a cell whose chunk is not resident and full holds none.
FluidState fluid_at(const BlockReads& reads, const IVec3& cell) {
  if (!reads.chunk_full_at(cell.x, cell.z)) return {};
  const BlockStateId id = reads.block_at(cell);
  return id < reads.states.fluids.size() ? reads.states.fluids[id] : FluidState{};
}

bool covers_lower_face(const BlockReads& reads, const IVec3& cell) {
  if (!reads.chunk_full_at(cell.x, cell.z)) return false;
  const BlockStateId id = reads.block_at(cell);
  // A block without a known collision shape is treated as not covering the face.
  if (id >= reads.states.collision_shapes.size() || !reads.states.collision_shapes[id]) return false;
  return collision::shape_covers_face(*reads.states.collision_shapes[id], IVec3{0, -1, 0});
}

}  // namespace

bool camera_in_water(const BlockReads& reads, const std::array<double, 3>& camera) {
  const IVec3 local = floored_cell(camera);
  const std::optional<IVec3> cell = world_from_local(reads.world, local);
  if (!cell) return false;
  const FluidState fluid = fluid_at(reads, *cell);
  if (fluid.fluid != FluidState::Fluid::Water) return false;
  // An amount of 8 in a cell at y 62 puts the surface at about 62.89, so a camera at 62.95 is
  // above the water unless a case below raises the cell to full height.
  float height = static_cast<float>(fluid.amount) / 9.0f;
  if (const std::optional<IVec3> above = checked_add(*cell, IVec3{0, 1, 0})) {
    // The covering block counts for source water only, while water above fills a flowing cell as
    // well. If the cell above would overflow, the height from the amount stands.
    if ((fluid.source && covers_lower_face(reads, *above)) ||
        fluid_at(reads, *above).fluid == FluidState::Fluid::Water) {
      height = 1.0f;
    }
  }
  const float surface = static_cast<float>(cell->y) + height;
  // The comparison is strict, so a camera exactly at the surface is out of the water; the lava
  // test below counts that case as inside.
  return static_cast<double>(surface) > camera[1] + reads.world.origin.y;
}

SubmersionKind camera_in_powder_snow(const BlockReads& reads, const std::array<double, 3>& camera,
                                     const std::array<std::array<double, 3>, 5>& offsets) {
  // Non-finite values are turned away before any flooring, so one bad offset gives None even if
  // the camera itself is in water.
  if (!all_finite(camera)) return SubmersionKind::None;
  for (const auto& offset : offsets) {
    if (!all_finite(offset)) return SubmersionKind::None;
  }
  if (camera_in_water(reads, camera)) return SubmersionKind::Water;
  for (const auto& offset : offsets) {
    const std::array<double, 3> sample{camera[0] + offset[0], camera[1] + offset[1], camera[2] + offset[2]};
    const std::optional<IVec3> cell = world_from_local(reads.world, floored_cell(sample));
    if (!cell) continue;
    const FluidState fluid = fluid_at(reads, *cell);
    if (fluid.fluid == FluidState::Fluid::Lava) {
      const std::optional<IVec3> above = checked_add(*cell, IVec3{0, 1, 0});
      const bool capped = fluid.source && above && covers_lower_face(reads, *above);
      const double height = capped ? 1.0 : box_fluids::fluid_height(reads, *cell, fluid);
      if (static_cast<double>(cell->y) + height >= sample[1] + reads.world.origin.y) return SubmersionKind::Lava;
      // A point in a lava cell but above its surface settles nothing, and the next offset still
      // gets its turn.
      continue;
    }
    // The fluid read gives an empty fluid for a chunk that is not full, so residency has to be
    // tested again before the block itself is read.
    if (!reads.chunk_full_at(cell->x, cell->z)) continue;
    if (reads.world.world->traits(reads.block_at(*cell)).is(NamedBlock::PowderSnow)) return SubmersionKind::PowderSnow;
  }
  return SubmersionKind::None;
}

}  // namespace loam
