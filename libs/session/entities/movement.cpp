/*
 * Clips a box's motion against nearby block shapes, tests whether a box is free, and finds the
 * block under an entity. All three turn a box into an inclusive cell range and ask a
 * BlockShapeSource for the boxes in each cell of it. A move takes one of two paths: with no step
 * and at most one box per cell, it clips against small in-place LoneGrid records; otherwise it
 * fills ShapeGrid records for collide_with_step. Both paths must give the same answer, so the
 * lone-box code repeats the grid rules exactly. The working arrays are per thread and are refilled
 * by each move.
 */
#include "session/entities/movement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/saturating.h"

namespace loam::movement {
namespace {

// Widens a move's cell range on both sides, so that rounding at a cell border cannot drop a
// neighbouring cell.
constexpr double kCellMargin = 1e-6;
constexpr double kProbeDepth = 1e-6;
constexpr double kOnBlockOffset = static_cast<double>(0.2f);
constexpr double kSupportOffset = static_cast<double>(0.500001f);
constexpr std::int32_t kMinI32 = std::numeric_limits<std::int32_t>::min();

// Static arrays, because the demo lookup hands out spans into them that outlast the call.
constexpr ShapeBox kUnitCubeBoxes[] = {kUnitCube};
constexpr ShapeBox kPathBoxes[] = {kPathBox};

std::int32_t floor_i32(double v) { return saturating_floor<std::int32_t>(v); }
// The extra cell below a range, held at the smallest coordinate.
std::int32_t one_below(std::int32_t v) { return v == kMinI32 ? v : v - 1; }

// Cell loops in int64 so that a range ending at the largest coordinate stops there.
template <typename F>
bool for_each_cell(const IVec3& lo, const IVec3& hi, const F& visit) {
  // Runs x outermost and z innermost. A false from the visitor ends the whole walk and becomes the
  // result; an empty range returns true.
  for (std::int64_t x = lo.x; x <= hi.x; ++x) {
    for (std::int64_t y = lo.y; y <= hi.y; ++y) {
      for (std::int64_t z = lo.z; z <= hi.z; ++z) {
        if (!visit(IVec3{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(z)})) {
          return false;
        }
      }
    }
  }
  return true;
}

IVec3 standing_pos(const MovementQueryContext& context, const DVec3& position, const SupportingBlock& support,
                   double offset, bool fences_count) {
  // The height comes from the feet, but with a support the column comes from the supporting block.
  // An entity at x 1.2 that overhangs a block at x 0 is thus placed in column 0, not 1.
  const std::int32_t below = floor_i32(position[1] - offset);
  if (!support.found) return IVec3{floor_i32(position[0]), below, floor_i32(position[2])};
  if (const std::optional<BlockTraits> traits = movement_traits_at(context, support.pos)) {
    if ((fences_count && traits->has(BlockFlag::Fence)) || traits->has(BlockFlag::Wall) ||
        traits->has(BlockFlag::FenceGate)) {
      // A shape may rise above its own cell. If a fence in cell 0 reaches 1.5, feet at 1.5 less
      // 0.2 floor to cell 1, which is above the fence, so the support itself is returned.
      return support.pos;
    }
  }
  return IVec3{support.pos.x, below, support.pos.z};
}

// One plane list of a lone box, as the grid compiler sorts and merges it.
void lone_box_planes(std::vector<double>& planes, double a, double b) {
  planes.clear();
  if (b < a) std::swap(a, b);
  planes.push_back(a);
  // Equal ends leave a single plane, and a single plane encloses no cell on that axis.
  if (b != a) planes.push_back(b);
}

// Whether the outer planes of the grid `compile_lone_box_into` makes of a box at `cell` reach into
// `query`, as the collision's first test of a grid reads them.
bool lone_box_reaches(const Aabb& query, const IVec3& cell, const ShapeBox& b) {
  const double o[3] = {static_cast<double>(cell.x), static_cast<double>(cell.y), static_cast<double>(cell.z)};
  const double from[3] = {o[0] + static_cast<double>(b.min_x), o[1] + static_cast<double>(b.min_y),
                          o[2] + static_cast<double>(b.min_z)};
  const double to[3] = {o[0] + static_cast<double>(b.max_x), o[1] + static_cast<double>(b.max_y),
                        o[2] + static_cast<double>(b.max_z)};
  // Both comparisons are strict, so a box that merely touches the query does not reach it. The
  // ends are sorted first, as the plane lists are.
  for (int a = 0; a < 3; ++a) {
    double front = from[a], back = to[a];
    if (back < front) std::swap(front, back);
    if (!(front < query.max[a] && query.min[a] < back)) return false;
  }
  return true;
}

// The grid `compile_lone_box_into` makes of one box, kept in place of it: the box, its one or two
// planes on each axis and whether its one cell is solid. A move without a step among such boxes
// only is clipped here against them as `collide_with_step` clips against their grids, with none of
// the grids' arrays filled.
struct LoneGrid {
  // Keeps the corners in the order given, while the planes below are sorted; the solid test
  // depends on that difference.
  Aabb box;
  double front[3], back[3];  // the planes; `back` equals `front` where there is one
  bool has_cell = false;     // two planes on every axis
  bool solid = false;
  bool unit = false;  // a whole cell, tested without slack

  LoneGrid(const IVec3& cell, const ShapeBox& b) {
    const double o[3] = {static_cast<double>(cell.x), static_cast<double>(cell.y), static_cast<double>(cell.z)};
    const double from[3] = {static_cast<double>(b.min_x), static_cast<double>(b.min_y), static_cast<double>(b.min_z)};
    const double to[3] = {static_cast<double>(b.max_x), static_cast<double>(b.max_y), static_cast<double>(b.max_z)};
    has_cell = true;
    unit = true;
    for (int a = 0; a < 3; ++a) {
      box.min[a] = o[a] + from[a];
      box.max[a] = o[a] + to[a];
      double p = box.min[a], q = box.max[a];
      if (q < p) std::swap(p, q);
      front[a] = p;
      back[a] = q != p ? q : p;
      has_cell = has_cell && q != p;
      // A path box, 0.9375 high, fails this and is tested with slack.
      unit = unit && box.max[a] - box.min[a] == 1.0 && box.min[a] == std::trunc(box.min[a]);
    }
    if (has_cell) {
      solid = true;
      for (int a = 0; a < 3; ++a) {
        // The cell is solid when its centre lies strictly inside the unsorted box. A box given as
        // min 1, max 0 has planes 0 and 1 and centre 0.5, but 1 < 0.5 fails, so it blocks nothing.
        const double centre = (front[a] + back[a]) * 0.5;
        solid = solid && box.min[a] < centre && centre < box.max[a];
      }
    }
  }

  // The planes not above `v`, as a binary search of the list counts them.
  std::int64_t not_above(int a, double v) const {
    // With planes at 0 and 1, a value of -0.5 counts 0, 0.5 counts 1, and exactly 1 counts 2.
    if (!has_cell) return v < front[a] ? 0 : 1;
    return v < back[a] ? (v < front[a] ? 0 : 1) : 2;
  }

  bool touches(const Aabb& q) const {
    for (int a = 0; a < 3; ++a) {
      if (!(front[a] < q.max[a] && q.min[a] < back[a])) return false;
    }
    // A partial box must be overlapped by more than the tolerance to count, while a whole cell
    // counts at the slightest overlap.
    const double slack = unit ? 0.0 : kTolerance;
    for (int a = 0; a < 3; ++a) {
      if (!(box.min[a] + slack < q.max[a] && q.min[a] < box.max[a] - slack)) return false;
    }
    return true;
  }

  double clip(const Aabb& b, int a, double distance) const {
    if (!has_cell) return distance;
    if (std::abs(distance) < kTolerance) return 0.0;
    // Visits the two axes other than the one moved along: 1 and 2 for x, 0 and 2 for y, 0 and 1
    // for z.
    for (const int other : {a == 0 ? 1 : 0, a == 2 ? 1 : 2}) {
      // Finds the half-open range of grid cells the box covers on this axis, clamped to the one
      // cell there is. With planes 0 and 1, a box from 0.2 to 0.8 gives 0 to 1 and may be blocked;
      // one from 1 to 1.6 gives 1 to 1 and slides past. The tolerance keeps a touching face, such
      // as the floor underfoot, from blocking sideways motion.
      const std::int64_t lo = std::max<std::int64_t>(not_above(other, b.min[other] + kTolerance) - 1, 0);
      const std::int64_t hi = std::min<std::int64_t>(not_above(other, b.max[other] - kTolerance), 1);
      if (lo >= hi) return distance;
    }
    const bool up = distance > 0;
    // The index of the first cell beyond the leading face, where 0 is the box's own cell. Moving
    // down from 1.5 above planes 0 and 1 gives 2 - 2 = 0; from 0.5 it gives -1, so a box already
    // inside is not stopped.
    const std::int64_t layer = up ? not_above(a, b.max[a] - kTolerance) : not_above(a, b.min[a] + kTolerance) - 2;
    if (layer != 0 || !solid) return distance;
    if (up) {
      const double gap = front[a] - b.max[a];
      // With the front plane at 2 and the leading face at 1.8, a distance of 0.42 becomes 0.2. A
      // gap negative by no more than the tolerance is accepted and pushes the box back out by that
      // much.
      return gap >= -kTolerance ? std::min(distance, gap) : distance;
    }
    // The mirror case: a face at 1.25 above a plane at 1 has a gap of -0.25, so a fall of -0.5 is
    // cut to -0.25.
    const double gap = back[a] - b.min[a];
    return gap <= kTolerance ? std::max(distance, gap) : distance;
  }
};

double clip_through(std::span<const LoneGrid* const> grids, const Aabb& box, int axis, double distance) {
  double v = distance;
  for (const LoneGrid* grid : grids) {
    // Each grid receives the distance the previous ones left, so the nearest obstacle decides.
    // Once the remainder is below the tolerance it becomes exactly 0 and the other grids are not
    // asked.
    if (std::abs(v) < kTolerance) return 0.0;
    v = grid->clip(box, axis, v);
  }
  return v;
}

// `collide_with_step` without a step, against lone boxes.
DVec3 collide_with_lone_boxes(const Aabb& box, const DVec3& delta, std::span<const LoneGrid> grids) {
  if (delta[0] == 0 && delta[1] == 0 && delta[2] == 0) return delta;
  const Aabb query = expand_box_by_motion(box, delta);
  // Holds pointers into the caller's span, valid only during this call, hence the clear before
  // each use.
  thread_local std::vector<const LoneGrid*> near;
  near.clear();
  for (const LoneGrid& grid : grids) {
    if (grid.touches(query)) near.push_back(&grid);
  }
  if (near.empty()) return delta;
  DVec3 resolved{0, 0, 0};
  Aabb current = box;
  // Vertical motion is resolved first and the box shifted by the result, so the horizontal axes
  // are tested at the landing height. Feet at 1.1 falling 0.5 onto a top at 1 stop at 1, and the
  // floor then no longer blocks sideways motion.
  if (delta[1] != 0) resolved[1] = clip_through(near, current, 1, delta[1]);
  current.min[1] += resolved[1];
  current.max[1] += resolved[1];
  // The larger horizontal motion goes next; equal sizes take x first. The order matters at
  // corners, since the second axis sees the box already moved along the first.
  const int first = std::abs(delta[2]) > std::abs(delta[0]) ? 2 : 0;
  const int second = first == 2 ? 0 : 2;
  if (delta[first] != 0) resolved[first] = clip_through(near, current, first, delta[first]);
  current.min[first] += resolved[first];
  current.max[first] += resolved[first];
  if (delta[second] != 0) resolved[second] = clip_through(near, current, second, delta[second]);
  return resolved;
}

}  // namespace

void compile_lone_box_into(ShapeGrid& grid, const IVec3& position, const ShapeBox& b) {
  const double ox = position.x, oy = position.y, oz = position.z;
  const Aabb world{
      {ox + static_cast<double>(b.min_x), oy + static_cast<double>(b.min_y), oz + static_cast<double>(b.min_z)},
      {ox + static_cast<double>(b.max_x), oy + static_cast<double>(b.max_y), oz + static_cast<double>(b.max_z)}};
  grid.boxes.assign(1, world);
  lone_box_planes(grid.x_planes, world.min[0], world.max[0]);
  lone_box_planes(grid.y_planes, world.min[1], world.max[1]);
  lone_box_planes(grid.z_planes, world.min[2], world.max[2]);
  // A list holds one or two planes, so each count is 0 or 1 and the subtraction cannot wrap.
  grid.nx = grid.x_planes.size() - 1;
  grid.ny = grid.y_planes.size() - 1;
  grid.nz = grid.z_planes.size() - 1;
  grid.cells.assign(grid.nx * grid.ny * grid.nz, 0);
  // A box flat on some axis has no cell. Leaving here also protects the reads of the second plane
  // below.
  if (grid.cells.empty()) return;
  const double cx = (grid.x_planes[0] + grid.x_planes[1]) * 0.5;
  const double cy = (grid.y_planes[0] + grid.y_planes[1]) * 0.5;
  const double cz = (grid.z_planes[0] + grid.z_planes[1]) * 0.5;
  if (world.min[0] < cx && cx < world.max[0] && world.min[1] < cy && cy < world.max[1] && world.min[2] < cz &&
      cz < world.max[2]) {
    grid.cells[0] = 1;
  }
}

std::span<const ShapeBox> demo_boxes_at(const BlockWorld& world, const IVec3& cell) {
  const BlockKind kind = world.block_at(cell);
  if (!kind.is_present()) return {};
  // The class is checked before the byte, so a wood kind whose first byte equals one of these
  // values still gets the full cube.
  if (kind.kind_class() != BlockKind::kWoodClass &&
      (kind.byte(0) == BlockKind::kDirtPath || kind.byte(0) == BlockKind::kFarmland)) {
    return kPathBoxes;
  }
  return kUnitCubeBoxes;
}

BlockShapeSource demo_shape_source(const BlockWorld& world) {
  // The source keeps just the world's address, so the world must outlive it. The lambda captures
  // nothing, which lets it serve as the plain function pointer.
  return BlockShapeSource(
      &world, [](const void* c, const IVec3& cell) { return demo_boxes_at(*static_cast<const BlockWorld*>(c), cell); });
}

BlockShapeSource saved_shape_source(const MovementQueryContext& context) {
  return BlockShapeSource(&context, [](const void* c, const IVec3& cell) {
    return collision_boxes_at(*static_cast<const MovementQueryContext*>(c), cell);
  });
}

Aabb player_box(const DVec3& position, float height) {
  // The position is the middle of the box's base: centred in x and z, with y at the feet.
  const double w = kPlayerHalfWidth;
  return Aabb{{position[0] - w, position[1], position[2] - w},
              {position[0] + w, position[1] + static_cast<double>(height), position[2] + w}};
}

CellBounds move_cells(const Aabb& box, const DVec3& d, float step_height) {
  // The range covers the box at both ends of the motion, and the step height raises its top. The
  // extra layer below catches shapes that rise above their own cell: feet at 64 falling 0.08 floor
  // to 63, and the range starts at 62.
  const double s = step_height;
  return {{floor_i32(box.min[0] + std::min(d[0], 0.0) - kCellMargin),
           one_below(floor_i32(box.min[1] + std::min(d[1], 0.0) + std::min(s, 0.0) - kCellMargin)),
           floor_i32(box.min[2] + std::min(d[2], 0.0) - kCellMargin)},
          {floor_i32(box.max[0] + std::max(d[0], 0.0) + kCellMargin),
           floor_i32(box.max[1] + std::max(d[1], 0.0) + std::max(s, 0.0) + kCellMargin),
           floor_i32(box.max[2] + std::max(d[2], 0.0) + kCellMargin)}};
}

CellBounds box_cells(const Aabb& box) {
  return {{floor_i32(box.min[0] - kOverlapSlack), one_below(floor_i32(box.min[1] - kOverlapSlack)),
           floor_i32(box.min[2] - kOverlapSlack)},
          {floor_i32(box.max[0] + kOverlapSlack), floor_i32(box.max[1] + kOverlapSlack),
           floor_i32(box.max[2] + kOverlapSlack)}};
}

CellBounds support_cells(const DVec3& position, double w, const DVec3& offset) {
  // The layer under the probe is included for tall shapes here too: feet at 64 read the cells from
  // 62 to 64.
  const double cx = position[0] + offset[0], cy = position[1] + offset[1], cz = position[2] + offset[2];
  return {{floor_i32(cx - w - kOverlapSlack), one_below(floor_i32(cy - kProbeDepth - kOverlapSlack)),
           floor_i32(cz - w - kOverlapSlack)},
          {floor_i32(cx + w + kOverlapSlack), floor_i32(cy + kOverlapSlack), floor_i32(cz + w + kOverlapSlack)}};
}

DVec3 move_box_against_blocks(const Aabb& box, const DVec3& d, bool on_ground, float step_height,
                              const BlockShapeSource& source) {
  return move_box_against_blocks(box, d, on_ground, step_height, move_cells(box, d, step_height), source);
}

DVec3 move_box_against_blocks(const Aabb& box, const DVec3& d, bool on_ground, float step_height,
                              const CellBounds& cells, const BlockShapeSource& source) {
  const auto& [lo, hi] = cells;
  // Without a step the collision asks only the grids whose outer planes reach into the swept box;
  // a lone box that misses it would be passed over there, so it is not compiled at all.
  const bool only_swept = step_height <= 0.0f;
  // Must be the same box that the collision builds from the motion, since cells are left out on
  // its word.
  const Aabb swept = expand_box_by_motion(box, d);
  // The grids are rebuilt for every move; kept per thread, their arrays are refilled in place rather
  // than allocated again each time. Nothing called from here moves another box.
  thread_local std::vector<ShapeGrid> records;
  // Lone boxes are held as they come; only a cell of more boxes, or a step, has them compiled.
  thread_local std::vector<std::pair<IVec3, ShapeBox>> lone;
  thread_local std::vector<LoneGrid> lone_grids;
  lone.clear();
  // Records past this count are left over from earlier moves and must not reach the collision.
  std::size_t used = 0;
  bool compiled = false;
  const auto next_record = [&]() -> ShapeGrid& {
    // Growing the vector can move its elements, so a returned reference holds only until the next
    // call.
    if (used == records.size()) records.emplace_back();
    return records[used++];
  };
  const auto compile_lone = [&] {
    for (const auto& [cell, b] : lone) compile_lone_box_into(next_record(), cell, b);
    compiled = true;
  };
  for_each_cell(lo, hi, [&](const IVec3& cell) {
    const std::span<const ShapeBox> boxes = source.boxes_at(cell);
    if (boxes.empty()) return true;
    if (boxes.size() == 1) {
      // Applies without a step only: stepping up can meet boxes outside the swept box, so those
      // must be kept.
      if (only_swept && !lone_box_reaches(swept, cell, boxes[0])) return true;
      if (compiled) {
        compile_lone_box_into(next_record(), cell, boxes[0]);
      } else {
        lone.emplace_back(cell, boxes[0]);
      }
      return true;
    }
    // The held boxes are compiled before this cell's shape, so the records stay in the order the
    // cells were visited. From here on, lone boxes are compiled as they are met.
    if (!compiled) compile_lone();
    next_record() = compile_block_shape(cell, boxes);
    return true;
  });
  // Reached when no cell had more than one box and there is no step, so no ShapeGrid has been
  // filled.
  if (!compiled && only_swept) {
    lone_grids.clear();
    for (const auto& [cell, b] : lone) lone_grids.emplace_back(cell, b);
    return collide_with_lone_boxes(box, d, lone_grids);
  }
  if (!compiled) compile_lone();
  return collide_with_step(box, d, on_ground, step_height, std::span<const ShapeGrid>(records.data(), used));
}

DVec3 move_box_against_blocks(const DVec3& position, float height, const DVec3& motion, bool on_ground,
                              const BlockShapeSource& source) {
  return move_box_against_blocks(player_box(position, height), motion, on_ground, kPlayerStepHeight, source);
}

bool box_is_free(const Aabb& box, const BlockShapeSource& source) {
  const auto [lo, hi] = box_cells(box);
  // The first overlapping cell returns false, which ends the walk and is itself the answer.
  return for_each_cell(lo, hi, [&](const IVec3& cell) { return !cell_overlaps(box, source.boxes_at(cell), cell); });
}

bool player_box_fits(const DVec3& position, float height, const BlockShapeSource& source) {
  const double w = kPlayerHalfWidth;
  // Shrinking the box by the slack on every side lets a player whose feet rest at a block's top,
  // or whose side meets a wall, still fit despite rounding.
  const Aabb box{{position[0] - w + kOverlapSlack, position[1] + kOverlapSlack, position[2] - w + kOverlapSlack},
                 {position[0] + w - kOverlapSlack, position[1] + static_cast<double>(height) - kOverlapSlack,
                  position[2] + w - kOverlapSlack}};
  return box_is_free(box, source);
}

SupportSearch::SupportSearch(const DVec3& position, double w, const DVec3& offset)
    : position_(position), cells_(support_cells(position, w, offset)) {
  const double cx = position[0] + offset[0], cy = position[1] + offset[1], cz = position[2] + offset[2];
  // The probe lies under the shifted position, from the feet down by the probe depth, whereas
  // distances are measured from the unshifted position.
  probe_ = Aabb{{cx - w, cy - kProbeDepth, cz - w}, {cx + w, cy, cz + w}};
}

void SupportSearch::visit(const IVec3& cell, std::span<const ShapeBox> boxes) {
  if (!cell_overlaps(probe_, boxes, cell)) return;
  const double dx = cell.x + 0.5 - position_[0];
  const double dy = cell.y + 0.5 - position_[1];
  const double dz = cell.z + 0.5 - position_[2];
  const double distance = dx * dx + dy * dy + dz * dz;
  // Breaks exact ties. With feet at (1, 1, 0.5), cells (0, 0, 0) and (1, 0, 0) both have squared
  // distance 0.5; y and z agree, so x 1 wins.
  const auto rank = [](const IVec3& p) { return std::tuple{p.y, p.z, p.x}; };
  // The found flag comes first because the stored distance starts at 0 and means nothing until a
  // block is held.
  if (!best_.found || distance < best_distance_ || (distance == best_distance_ && rank(cell) > rank(best_.pos))) {
    best_ = SupportingBlock{true, cell};
    best_distance_ = distance;
  }
}

SupportingBlock find_supporting_block(const DVec3& position, double w, const DVec3& offset,
                                      const BlockShapeSource& source) {
  SupportSearch search(position, w, offset);
  const auto [lo, hi] = search.cells();
  // The visitor never stops the walk, since a later cell may be nearer.
  for_each_cell(lo, hi, [&](const IVec3& cell) {
    search.visit(cell, source.boxes_at(cell));
    return true;
  });
  return search.result();
}

SupportingBlock find_support_after_move(const DVec3& position, double half_width, const DVec3& moved,
                                        bool previous_none, const BlockShapeSource& source) {
  const SupportingBlock straight = find_supporting_block(position, half_width, DVec3{0.0, 0.0, 0.0}, source);
  if (straight.found || previous_none) return straight;
  // Only x and z are undone; the height stays that of the new position. After moving 0.25 to x 1.4
  // with half-width 0.3, the probe starts at 1.1 and misses a block in cell 0; shifted back it
  // starts at 0.85 and finds it.
  return find_supporting_block(position, half_width, DVec3{-moved[0], 0.0, -moved[2]}, source);
}

IVec3 on_block_pos(const MovementQueryContext& context, const DVec3& position, const SupportingBlock& support) {
  return standing_pos(context, position, support, kOnBlockOffset, true);
}

IVec3 supporting_block_pos(const MovementQueryContext& context, const DVec3& position, const SupportingBlock& support) {
  // Fences need no exception here: on one reaching 1.5 above cell 0, feet at 1.5 less the offset
  // already floor to 0.
  return standing_pos(context, position, support, kSupportOffset, false);
}

IVec3 demo_on_block_pos(const DVec3& position, const SupportingBlock& support) {
  const std::int32_t below = floor_i32(position[1] - kOnBlockOffset);
  if (!support.found) return IVec3{floor_i32(position[0]), below, floor_i32(position[2])};
  return IVec3{support.pos.x, below, support.pos.z};
}

Aabb expand_box_by_motion(const Aabb& box, const DVec3& d) {
  Aabb out = box;
  for (int a = 0; a < 3; ++a) {
    // Extends just the side the motion heads for, so the result holds both the start and the end
    // box.
    out.min[a] += std::min(d[a], 0.0);
    out.max[a] += std::max(d[a], 0.0);
  }
  return out;
}

}  // namespace loam::movement
