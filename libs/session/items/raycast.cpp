/*
 * Follows a look ray cell by cell and returns the first hit on a block's outline or, when asked,
 * on a fluid source. The public functions differ only in that fluid flag and share one walk. The
 * walk reads block states through the view, clips the same segment against each cell's boxes and
 * stops at the first cell that yields a hit. A cell whose state cannot be read ends the ray
 * without a hit.
 */
#include "session/items/raycast.h"

#include <cmath>
#include <limits>

#include "core/saturating.h"

namespace loam {
namespace {

constexpr float kMinSquaredLength = 1.1920929e-7f;
constexpr double kWalkNudge = 1e-7;
constexpr ShapeBox kFullCube{0, 0, 0, 1, 1, 1};
constexpr ShapeBox kFluidSource{0, 0, 0, 1, raycast::kFluidSourceHeight, 1};

std::optional<std::int32_t> add_checked(std::int32_t a, std::int32_t b) {
  std::int32_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

const FluidState* fluid_of(const SavedBlockView& view, BlockStateId id) {
  return id < view.fluids.size() ? &view.fluids[id] : nullptr;
}

std::span<const ShapeBox> shape_of(const SavedBlockView& view, BlockStateId id) {
  // Static because the returned span still refers to it after the function ends.
  static constexpr ShapeBox kCube[] = {kFullCube};
  if (id < view.shapes.size() && view.shapes[id]) return *view.shapes[id];
  const FluidState* fluid = fluid_of(view, id);
  if (fluid && fluid->fluid != FluidState::Fluid::None) return {};
  return kCube;
}

double squared_distance(const DVec3& a, const DVec3& b) {
  const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
  return dx * dx + dy * dy + dz * dz;
}

// A fluid source is hit at its surface height, unless the same fluid stands on it: then it fills
// the whole cell.
std::optional<SegmentHit> clip_fluid(const SavedBlockView& view, const IVec3& cell, BlockStateId id, const DVec3& from,
                                     const DVec3& to) {
  const FluidState* fluid = fluid_of(view, id);
  // Flowing fluid never stops the ray; only sources do.
  if (!fluid || fluid->fluid == FluidState::Fluid::None || !fluid->source) return std::nullopt;
  ShapeBox box = kFluidSource;
  // If the cell above overflows the coordinate or cannot be read, the box keeps the surface
  // height.
  if (const std::optional<std::int32_t> above_y = add_checked(cell.y, 1)) {
    if (const std::optional<BlockStateId> above = view.full_chunk_block_at({cell.x, *above_y, cell.z})) {
      const FluidState* over = fluid_of(view, *above);
      if (over && over->fluid != FluidState::Fluid::None && over->fluid == fluid->fluid) box = kFullCube;
    }
  }
  const ShapeBox boxes[] = {box};
  return collision::clip_segment(boxes, cell, from, to);
}

// Steps through the grid by ray fraction, where 0 is the start and 1 the end. Non-finite input, a
// negative reach, a near-zero direction or a ray of no length gives no hit.
std::optional<SegmentHit> walk(const std::array<float, 3>& start, const std::array<float, 3>& direction, float reach,
                               const SavedBlockView& view, bool fluids) {
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(start[i]) || !std::isfinite(direction[i])) return std::nullopt;
  }
  if (!std::isfinite(reach) || reach < 0.0f) return std::nullopt;
  const float squared = direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2];
  if (squared <= kMinSquaredLength) return std::nullopt;
  const float inverse = 1.0f / std::sqrt(squared);
  DVec3 from{};
  DVec3 to{};
  for (int i = 0; i < 3; ++i) {
    from[i] = static_cast<double>(start[i]);
    to[i] = from[i] + static_cast<double>(direction[i] * inverse) * static_cast<double>(reach);
  }
  if (from == to) return std::nullopt;

  std::array<std::int32_t, 3> cell{};
  std::array<std::int32_t, 3> step{};
  std::array<double, 3> per_cell{};
  std::array<double, 3> next{};
  for (int i = 0; i < 3; ++i) {
    // Both ends are pushed slightly outwards, which settles a start lying on a cell border: from x
    // = 1 towards larger x the walk begins in cell 0. Clipping still uses the exact ends.
    const double walk_from = from[i] - (to[i] - from[i]) * kWalkNudge;
    const double walk_to = to[i] - (from[i] - to[i]) * kWalkNudge;
    const double span = walk_to - walk_from;
    cell[i] = saturating_floor<std::int32_t>(walk_from);
    step[i] = span > 0.0 ? 1 : span < 0.0 ? -1 : 0;
    per_cell[i] = span == 0.0 ? std::numeric_limits<double>::max() : static_cast<double>(step[i]) / span;
    const double fraction = walk_from - std::floor(walk_from);
    // `next` is the fraction at which the ray crosses its next border on this axis, and `per_cell`
    // the fraction between borders. Ignoring the nudge, x from 0.25 to 2.25 gives `per_cell` 0.5
    // and crossings at 0.375, 0.875 and 1.375, so cells 0, 1 and 2 are visited. An axis without
    // movement and with a whole coordinate starts at 0, takes one step of zero and then lies
    // beyond 1.
    next[i] = step[i] > 0 ? (1.0 - fraction) * per_cell[i] : fraction * per_cell[i];
  }

  while (true) {
    const IVec3 at{cell[0], cell[1], cell[2]};
    const std::optional<BlockStateId> id = view.full_chunk_block_at(at);
    if (!id) return std::nullopt;
    std::optional<SegmentHit> hit = collision::clip_segment(shape_of(view, *id), at, from, to);
    if (fluids) {
      const std::optional<SegmentHit> fluid_hit = clip_fluid(view, at, *id, from, to);
      // Within a cell the nearer hit wins, and on equal distance the block is kept.
      if (fluid_hit && (!hit || squared_distance(from, fluid_hit->point) < squared_distance(from, hit->point))) {
        hit = fluid_hit;
      }
    }
    if (hit) return hit;
    // Every next border lies beyond the end of the ray, so no further cell can be reached.
    if (next[0] > 1.0 && next[1] > 1.0 && next[2] > 1.0) return std::nullopt;
    // z wins every tie, then y, then x.
    int axis = next[1] <= next[0] ? 1 : 0;
    if (next[2] <= next[axis]) axis = 2;
    const std::optional<std::int32_t> moved = add_checked(cell[axis], step[axis]);
    if (!moved) return std::nullopt;
    cell[axis] = *moved;
    next[axis] += per_cell[axis];
  }
}

}  // namespace

std::optional<BlockStateId> SavedBlockView::full_chunk_block_at(const IVec3& cell) const {
  if (!world) return std::nullopt;
  // Only the height is translated here, for the build limits; the reader receives `origin` and the
  // untranslated cell. With origin height 60, cell height -3 is checked as 57.
  const std::optional<std::int32_t> y = add_checked(origin.y, cell.y);
  if (!y || *y < min_y || *y >= top) return std::nullopt;
  const auto [found, id] = FullChunkReader(*world, origin, min_y, top, air).block_at(cell);
  if (!found) return std::nullopt;
  return id;
}

namespace raycast {

std::optional<SegmentHit> target_block(const std::array<float, 3>& start, const std::array<float, 3>& direction,
                                       float reach, const SavedBlockView& view) {
  return walk(start, direction, reach, view, false);
}

std::optional<SegmentHit> target_block_for_use(const std::array<float, 3>& start, const std::array<float, 3>& direction,
                                               float reach, const SavedBlockView& view) {
  return walk(start, direction, reach, view, true);
}

}  // namespace raycast
}  // namespace loam
