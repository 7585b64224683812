/*
 * Clips axis-aligned boxes against block shapes and turns a wished movement into the movement that
 * is possible. Block boxes are compiled into a `ShapeGrid`, sorted planes per axis plus one solid
 * flag per cell, and `clip_axis` walks those cells along one axis. `resolve_axes` chains three
 * such clips, and `collide_with_step` runs it once plainly and again for each candidate step
 * height when the plain move is blocked sideways. Box sweeps and fluid pushes stand beside this
 * and use no grids. Positions are doubles in world space, and contacts are compared with a shared
 * `kTolerance`, so a box lying flush against a surface does not count as inside it.
 */
#include "world/movement.h"

#include <algorithm>
#include <cmath>

namespace loam::movement {
namespace {

// Lowers the step query of a box that is not landing, so that the floor it stands on is found.
constexpr float kStandingProbe = 1e-5f;
// A flow weaker than this (squared) does not push.
constexpr float kMinimumFlowSquared = 1e-5f;
// Below this speed an entity counts as resting, and a weak current still moves it at kRestingPush.
constexpr double kRestingSpeed = 0.003;
constexpr double kRestingPush = 0.0045;
// A push shorter than this becomes zero instead of being stretched to `kRestingPush`, which also
// keeps the division by its length away from zero.
constexpr double kNegligiblePush = 1e-4;
// The top sixteenth of a block that a small entity is lifted out of.
constexpr double kTopSlabBottom = 0.9375;

Aabb moved(const Aabb& box, int axis, double by) {
  Aabb result = box;
  result.min[axis] += by;
  result.max[axis] += by;
  return result;
}

std::vector<double>& planes_of(ShapeGrid& grid, int axis) {
  return axis == 0 ? grid.x_planes : axis == 1 ? grid.y_planes : grid.z_planes;
}
const std::vector<double>& planes_of(const ShapeGrid& grid, int axis) {
  return axis == 0 ? grid.x_planes : axis == 1 ? grid.y_planes : grid.z_planes;
}
std::uint64_t cells_on(const ShapeGrid& grid, int axis) { return axis == 0 ? grid.nx : axis == 1 ? grid.ny : grid.nz; }

// The number of planes not above `value`.
std::int64_t count_not_above(const std::vector<double>& planes, double value) {
  // Needs ascending planes. For planes 0, 0.25, 1 and the value 0.25 the answer is 2, so one less
  // is the index of the cell whose lower plane is at or below the value.
  return std::upper_bound(planes.begin(), planes.end(), value) - planes.begin();
}

// ---- Templates: three recurring block shapes with fixed plane lists ----

struct ShapeTemplate {
  // Compared exactly with a block's own boxes by `match_template`, before any position is added.
  std::span<const ShapeBox> boxes;
  // Block-local planes from 0 to 1; `compile_block_shape` adds the block position. They must
  // include each face of the boxes, or a cell could be partly solid.
  std::span<const double> x_planes, y_planes, z_planes;
};

// The order counts, because `match_template` compares element by element. All coordinates are
// sixteenths, which floats hold exactly, so equality is reliable and widening to double loses
// nothing.
constexpr ShapeBox kCauldronBoxes[] = {
    {0, 0, 0, 0.125f, 1, 0.25f},
    {0, 0, 0.75f, 0.125f, 1, 1},
    {0.125f, 0, 0, 0.25f, 1, 0.125f},
    {0.125f, 0, 0.875f, 0.25f, 1, 1},
    {0.75f, 0, 0, 1, 1, 0.125f},
    {0.75f, 0, 0.875f, 1, 1, 1},
    {0.875f, 0, 0.125f, 1, 1, 0.25f},
    {0.875f, 0, 0.75f, 1, 1, 0.875f},
    {0, 0.1875f, 0.25f, 1, 0.25f, 0.75f},
    {0.125f, 0.1875f, 0.125f, 0.875f, 0.25f, 0.25f},
    {0.125f, 0.1875f, 0.75f, 0.875f, 0.25f, 0.875f},
    {0.25f, 0.1875f, 0, 0.75f, 1, 0.125f},
    {0.25f, 0.1875f, 0.875f, 0.75f, 1, 1},
    {0, 0.25f, 0.25f, 0.125f, 1, 0.75f},
    {0.875f, 0.25f, 0.25f, 1, 1, 0.75f},
};
// Holds planes on which no box has a face, here 0.375, 0.5 and 0.625. They split cells without
// changing what is solid.
constexpr double kCauldronXz[] = {0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1};
constexpr double kCauldronY[] = {0, 0.1875, 0.25, 0.5, 0.75, 1};

constexpr ShapeBox kAnvilEastWest[] = {
    {0.125f, 0, 0.125f, 0.875f, 0.25f, 0.875f}, {0.1875f, 0.25f, 0.25f, 0.8125f, 0.3125f, 0.75f},
    {0.25f, 0.3125f, 0.375f, 0.75f, 1, 0.625f}, {0, 0.625f, 0.1875f, 0.25f, 1, 0.8125f},
    {0.25f, 0.625f, 0.1875f, 1, 1, 0.375f},     {0.25f, 0.625f, 0.625f, 1, 1, 0.8125f},
    {0.75f, 0.625f, 0.375f, 1, 1, 0.625f},
};
constexpr ShapeBox kAnvilNorthSouth[] = {
    {0.125f, 0, 0.125f, 0.875f, 0.25f, 0.875f}, {0.25f, 0.25f, 0.1875f, 0.75f, 0.3125f, 0.8125f},
    {0.375f, 0.3125f, 0.25f, 0.625f, 1, 0.75f}, {0.1875f, 0.625f, 0, 0.375f, 1, 1},
    {0.375f, 0.625f, 0, 0.8125f, 1, 0.25f},     {0.375f, 0.625f, 0.75f, 0.8125f, 1, 1},
    {0.625f, 0.625f, 0.25f, 0.8125f, 1, 0.75f},
};
// One list serves x and z of both orientations, so it joins the faces of both.
constexpr double kAnvilXz[] = {0, 0.125, 0.1875, 0.25, 0.375, 0.5, 0.625, 0.75, 0.8125, 0.875, 1};
constexpr double kAnvilY[] = {0, 0.25, 0.3125, 0.5, 0.625, 0.75, 1};

constexpr ShapeBox kHangingLantern[] = {
    {0.3125f, 0.0625f, 0.3125f, 0.6875f, 0.5f, 0.6875f},
    {0.375f, 0.5f, 0.375f, 0.625f, 0.625f, 0.625f},
};
constexpr double kLanternXz[] = {0, 0.125, 0.25, 0.3125, 0.375, 0.5, 0.625, 0.6875, 0.75, 0.875, 1};
constexpr double kLanternY[] = {0, 0.0625, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1};

// The values index `kTemplates`, so the two must keep the same order.
enum class TemplateKind : std::uint8_t { Cauldron, AnvilEastWest, AnvilNorthSouth, HangingLantern };

constexpr ShapeTemplate kTemplates[] = {
    {kCauldronBoxes, kCauldronXz, kCauldronY, kCauldronXz},
    {kAnvilEastWest, kAnvilXz, kAnvilY, kAnvilXz},
    {kAnvilNorthSouth, kAnvilXz, kAnvilY, kAnvilXz},
    {kHangingLantern, kLanternXz, kLanternY, kLanternXz},
};

// The box count picks the candidates, so most shapes are rejected without comparing a box. The
// counts 15, 7 and 2 differ; a new template with one of these counts has to share its case, as the
// two anvils do.
std::optional<TemplateKind> match_template(std::span<const ShapeBox> boxes) {
  auto same = [&](std::span<const ShapeBox> t) { return std::equal(boxes.begin(), boxes.end(), t.begin(), t.end()); };
  switch (boxes.size()) {
    case std::size(kCauldronBoxes):
      if (same(kCauldronBoxes)) return TemplateKind::Cauldron;
      break;
    case std::size(kAnvilEastWest):
      if (same(kAnvilEastWest)) return TemplateKind::AnvilEastWest;
      if (same(kAnvilNorthSouth)) return TemplateKind::AnvilNorthSouth;
      break;
    case std::size(kHangingLantern): {
      const ShapeBox& first = kHangingLantern[0];
      const ShapeBox& second = kHangingLantern[1];
      // The lantern is accepted with its two boxes in either order. As the two differ, passing
      // both tests means that each is present once.
      if ((boxes[0] == first || boxes[1] == first) && (boxes[0] == second || boxes[1] == second)) {
        return TemplateKind::HangingLantern;
      }
      break;
    }
    default: break;
  }
  return std::nullopt;
}

// The cells of a template grid, from the first grid that matched it; they do not depend on the
// position, so every later match copies them.
std::vector<std::uint8_t> template_grid_init(const ShapeGrid& draft) {
  return fill_cells(draft.boxes, draft.x_planes, draft.y_planes, draft.z_planes).cells;
}

// Each `Kind` gets its own function-local static, filled on first use; the language makes that
// initialisation happen once even when several threads arrive together.
template <TemplateKind Kind>
const std::vector<std::uint8_t>& cached_template_cells(const ShapeGrid& draft) {
  static const std::vector<std::uint8_t> cells = template_grid_init(draft);
  return cells;
}

const std::vector<std::uint8_t>& template_cells(TemplateKind kind, const ShapeGrid& draft) {
  switch (kind) {
    case TemplateKind::Cauldron: return cached_template_cells<TemplateKind::Cauldron>(draft);
    case TemplateKind::AnvilEastWest: return cached_template_cells<TemplateKind::AnvilEastWest>(draft);
    case TemplateKind::AnvilNorthSouth: return cached_template_cells<TemplateKind::AnvilNorthSouth>(draft);
    case TemplateKind::HangingLantern: return cached_template_cells<TemplateKind::HangingLantern>(draft);
  }
  return cached_template_cells<TemplateKind::Cauldron>(draft);
}

// Feeds the distance left by one grid into the next, so the nearest obstacle of all grids decides.
// Once the remainder is below the tolerance, the other grids are skipped and the result is exactly
// zero.
double clip_through(std::span<const ShapeGrid* const> grids, const Aabb& box, Axis axis, double distance) {
  double v = distance;
  for (const ShapeGrid* grid : grids) {
    if (std::abs(v) < kTolerance) return 0.0;
    v = clip_axis(*grid, box, axis, v);
  }
  return v;
}

// Stretches the box only on the side it moves towards: x from 0 to 1 with a delta of -0.5 becomes
// -0.5 to 1. The y range is left to the caller.
Aabb expanded_horizontally(const Aabb& box, const DVec3& delta) {
  Aabb q = box;
  for (int a : {0, 2}) {
    q.min[a] = box.min[a] + std::min(delta[a], 0.0);
    q.max[a] = box.max[a] + std::max(delta[a], 0.0);
  }
  return q;
}

}  // namespace

// ---- Shape grids ----

ShapeGrid compile_boxes(std::vector<Aabb> boxes) {
  // Each box face becomes a plane, so no face can cut through the inside of a cell.
  std::array<std::vector<double>, 3> planes;
  for (int a = 0; a < 3; ++a) {
    auto& list = planes[a];
    list.reserve(boxes.size() * 2);
    for (const Aabb& b : boxes) {
      list.push_back(b.min[a]);
      list.push_back(b.max[a]);
    }
    // Sorting comes first because `unique` drops only neighbouring equals and the later lookups
    // are binary searches. Boxes spanning 0 to 0.5 and 0.5 to 1 leave the planes 0, 0.5, 1, thus
    // two cells.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  return fill_cells(std::move(boxes), std::move(planes[0]), std::move(planes[1]), std::move(planes[2]));
}

ShapeGrid fill_cells(std::vector<Aabb> boxes, std::vector<double> x_planes, std::vector<double> y_planes,
                     std::vector<double> z_planes) {
  ShapeGrid grid;
  grid.boxes = std::move(boxes);
  grid.x_planes = std::move(x_planes);
  grid.y_planes = std::move(y_planes);
  grid.z_planes = std::move(z_planes);
  // The size is unsigned, so an empty plane list must be caught before subtracting one, or the
  // cell count would wrap to a huge number.
  auto count = [](const std::vector<double>& planes) -> std::uint64_t {
    return planes.size() < 2 ? 0 : planes.size() - 1;
  };
  grid.nx = count(grid.x_planes);
  grid.ny = count(grid.y_planes);
  grid.nz = count(grid.z_planes);
  grid.cells.assign(grid.nx * grid.ny * grid.nz, 0);
  if (grid.boxes.empty()) return grid;
  // Runs with x outermost and z innermost, which gives the layout `(x * ny + y) * nz + z` that
  // `clip_axis` reads. Changing the loop order here means changing the index there.
  std::size_t index = 0;
  for (std::uint64_t ix = 0; ix < grid.nx; ++ix) {
    const double cx = (grid.x_planes[ix] + grid.x_planes[ix + 1]) * 0.5;
    for (std::uint64_t iy = 0; iy < grid.ny; ++iy) {
      const double cy = (grid.y_planes[iy] + grid.y_planes[iy + 1]) * 0.5;
      for (std::uint64_t iz = 0; iz < grid.nz; ++iz, ++index) {
        const double cz = (grid.z_planes[iz] + grid.z_planes[iz + 1]) * 0.5;
        for (const Aabb& b : grid.boxes) {
          // Testing the centre is enough: with a plane at each box face, a cell lies wholly inside
          // or wholly outside a box.
          if (b.min[0] < cx && cx < b.max[0] && b.min[1] < cy && cy < b.max[1] && b.min[2] < cz && cz < b.max[2]) {
            grid.cells[index] = 1;
            break;
          }
        }
      }
    }
  }
  return grid;
}

// Builds the world-space grid of one block. A recurring shape takes its planes from the template
// and copies cached cells, so only the first match of each template pays for filling them; other
// shapes go through `compile_boxes`.
ShapeGrid compile_block_shape(IVec3 position, std::span<const ShapeBox> boxes) {
  const DVec3 offset{static_cast<double>(position.x), static_cast<double>(position.y), static_cast<double>(position.z)};
  std::vector<Aabb> world;
  world.reserve(boxes.size());
  for (const ShapeBox& b : boxes) {
    world.push_back({{offset[0] + static_cast<double>(b.min_x), offset[1] + static_cast<double>(b.min_y),
                      offset[2] + static_cast<double>(b.min_z)},
                     {offset[0] + static_cast<double>(b.max_x), offset[1] + static_cast<double>(b.max_y),
                      offset[2] + static_cast<double>(b.max_z)}});
  }
  const auto kind = match_template(boxes);
  if (!kind) return compile_boxes(std::move(world));

  const ShapeTemplate& t = kTemplates[static_cast<std::size_t>(*kind)];
  ShapeGrid grid;
  grid.boxes = std::move(world);
  const std::array<std::span<const double>, 3> template_planes = {t.x_planes, t.y_planes, t.z_planes};
  for (int a = 0; a < 3; ++a) {
    auto& planes = planes_of(grid, a);
    planes.reserve(template_planes[a].size());
    for (double p : template_planes[a]) planes.push_back(p + offset[a]);
  }
  // Template lists have at least two planes, so this cannot wrap. The counts must agree with the
  // cached cells: a cauldron has 8 x 5 x 8 = 320.
  grid.nx = grid.x_planes.size() - 1;
  grid.ny = grid.y_planes.size() - 1;
  grid.nz = grid.z_planes.size() - 1;
  grid.cells = template_cells(*kind, grid);
  return grid;
}

// Returns how much of the signed `distance` the box can travel along `axis` before the first solid
// cell. The sign of `distance` gives the direction, and an obstacle farther away than `distance`
// leaves it unchanged.
double clip_axis(const ShapeGrid& grid, const Aabb& box, Axis axis, double distance) {
  if (grid.cells.empty()) return distance;
  if (std::abs(distance) < kTolerance) return 0.0;
  const int a = static_cast<int>(axis);
  // The two other axes in ascending order: x gives y and z, y gives x and z, z gives x and y.
  const int b = a == 0 ? 1 : 0;
  const int c = a == 2 ? 1 : 2;

  // Half-open range of cells the box covers on a cross axis, with the box shrunk by the tolerance
  // at both ends. With planes 0 and 1, a box from 1 to 1.6 gives the empty range [1, 1), so
  // sliding along a flush wall is not blocked by it.
  auto cross_range = [&](int other) -> std::array<std::int64_t, 2> {
    const auto& planes = planes_of(grid, other);
    const std::int64_t lo = std::max<std::int64_t>(count_not_above(planes, box.min[other] + kTolerance) - 1, 0);
    const std::int64_t hi = std::min<std::int64_t>(count_not_above(planes, box.max[other] - kTolerance),
                                                   static_cast<std::int64_t>(cells_on(grid, other)));
    return {lo, hi};
  };
  const auto [b_lo, b_hi] = cross_range(b);
  const auto [c_lo, c_hi] = cross_range(c);
  // The box passes beside the grid on at least one cross axis, so it cannot hit anything at any
  // distance.
  if (b_lo >= b_hi || c_lo >= c_hi) return distance;

  const auto& planes = planes_of(grid, a);
  const bool up = distance > 0;
  // Going up, the first layer whose lower plane is not behind the leading face; going down, the
  // first whose upper plane is not. With planes 0 and 1 and a box bottom at 1.5, the count is 2
  // and the layer 0. A box bottom at 0.5 gives -1: a surface already passed does not hold the box.
  std::int64_t layer =
      up ? count_not_above(planes, box.max[a] - kTolerance) : count_not_above(planes, box.min[a] + kTolerance) - 2;
  if (layer < 0) return distance;
  const std::int64_t step = up ? 1 : -1;
  const auto layers = static_cast<std::int64_t>(cells_on(grid, a));
  const auto ny = static_cast<std::int64_t>(grid.ny), nz = static_cast<std::int64_t>(grid.nz);

  // Layers are visited from the nearest outwards, so the first solid cell found decides and the
  // search can return at once.
  for (; layer >= 0 && layer < layers; layer += step) {
    for (std::int64_t ib = b_lo; ib < b_hi; ++ib) {
      for (std::int64_t ic = c_lo; ic < c_hi; ++ic) {
        std::array<std::int64_t, 3> cell{};
        cell[a] = layer;
        cell[b] = ib;
        cell[c] = ic;
        if (grid.cells[static_cast<std::size_t>((cell[0] * ny + cell[1]) * nz + cell[2])] == 0) continue;
        if (up) {
          const double gap = planes[static_cast<std::size_t>(layer)] - box.max[a];
          // The smaller value wins: a gap of 0.5 shortens a distance of 0.8 to 0.5 but leaves 0.2
          // alone. The downward case mirrors this with negative numbers, hence `max` there.
          return gap >= -kTolerance ? std::min(distance, gap) : distance;
        }
        const double gap = planes[static_cast<std::size_t>(layer + 1)] - box.min[a];
        return gap <= kTolerance ? std::max(distance, gap) : distance;
      }
    }
  }
  return distance;
}

// ---- Entity movement ----

bool grid_touches_box(const ShapeGrid& grid, const Aabb& query) {
  if (grid.boxes.empty()) return false;
  // The outer planes bound every box (slack 0 is the widest test), so most far grids stop here.
  for (int a = 0; a < 3; ++a) {
    const auto& planes = planes_of(grid, a);
    if (!planes.empty() && !(planes.front() < query.max[a] && query.min[a] < planes.back())) return false;
  }
  // A box must normally overlap the query by more than the tolerance. A lone full cube on whole
  // coordinates is compared exactly instead, so even a sliver of overlap selects it.
  double slack = kTolerance;
  if (grid.boxes.size() == 1) {
    const Aabb& b = grid.boxes[0];
    bool unit_cell = true;
    for (int a = 0; a < 3; ++a) {
      unit_cell = unit_cell && b.max[a] - b.min[a] == 1.0 && b.min[a] == std::trunc(b.min[a]);
    }
    if (unit_cell) slack = 0.0;
  }
  return std::any_of(grid.boxes.begin(), grid.boxes.end(), [&](const Aabb& b) {
    for (int a = 0; a < 3; ++a) {
      if (!(b.min[a] + slack < query.max[a] && query.min[a] < b.max[a] - slack)) return false;
    }
    return true;
  });
}

namespace {

// `grids_near` into the caller's list.
void fill_grids_near(std::span<const ShapeGrid> grids, const Aabb& query, std::vector<const ShapeGrid*>& near) {
  // Clearing keeps the capacity, which is what makes reusing the caller's list worthwhile. The
  // pointers stored refer into `grids` and last no longer than it does.
  near.clear();
  for (const ShapeGrid& grid : grids) {
    if (grid_touches_box(grid, query)) near.push_back(&grid);
  }
}

}  // namespace

std::vector<const ShapeGrid*> grids_near(std::span<const ShapeGrid> grids, const Aabb& query) {
  std::vector<const ShapeGrid*> near;
  fill_grids_near(grids, query, near);
  return near;
}

// Clips y first, then the longer horizontal axis, then the other, each from where the previous
// clip left the box. The order affects the result at corners: a delta of (0.3, -0.1, 0.5) goes y,
// z, x, and equal lengths take x before z.
DVec3 resolve_axes(const Aabb& box, const DVec3& delta, std::span<const ShapeGrid* const> grids) {
  if (grids.empty()) return delta;
  DVec3 resolved{0, 0, 0};
  if (delta[1] != 0) resolved[1] = clip_through(grids, box, Axis::Y, delta[1]);
  Aabb current = moved(box, 1, resolved[1]);
  const int first = std::abs(delta[2]) > std::abs(delta[0]) ? 2 : 0;
  const int second = first == 2 ? 0 : 2;
  if (delta[first] != 0) resolved[first] = clip_through(grids, current, static_cast<Axis>(first), delta[first]);
  current = moved(current, first, resolved[first]);
  if (delta[second] != 0) resolved[second] = clip_through(grids, current, static_cast<Axis>(second), delta[second]);
  return resolved;
}

StepHeightCursor step_heights_begin(std::span<const ShapeGrid* const> grids, double base_bottom, double plain_y,
                                    float step_height) {
  // `plain_y` is narrowed to float because the candidate heights are floats; otherwise the height
  // already reached could fail to compare equal and be tried again.
  return StepHeightCursor{grids, base_bottom, static_cast<float>(plain_y), step_height, 0, 0};
}

std::optional<float> step_heights_next(StepHeightCursor& cursor) {
  while (cursor.grid < cursor.grids.size()) {
    const std::vector<double>& planes = cursor.grids[cursor.grid]->y_planes;
    while (cursor.plane < planes.size()) {
      // The plane index advances before the test, so the next call resumes behind the height
      // returned here.
      const float h = static_cast<float>(planes[cursor.plane++] - cursor.base_bottom);
      // With a base at 64, a plain y of 0 and a step height of 0.6, the plane 64 gives 0 and is
      // skipped as already reached, 64.5 gives 0.5 and is returned, and 65 gives 1 and is too
      // high.
      if (h >= 0.0f && h != cursor.plain_y && h <= cursor.step_height) return h;
    }
    ++cursor.grid;
    cursor.plane = 0;
  }
  return std::nullopt;
}

// The heights come grid by grid, so they may repeat and are not sorted across grids;
// `collide_with_step` puts them in order.
std::vector<float> step_heights(std::span<const ShapeGrid* const> grids, double base_bottom, double plain_y,
                                float step_height) {
  std::vector<float> heights;
  StepHeightCursor cursor = step_heights_begin(grids, base_bottom, plain_y, step_height);
  while (auto h = step_heights_next(cursor)) heights.push_back(*h);
  return heights;
}

// Resolves the move plainly, then looks for a step only if the entity stands or has just landed
// and was stopped on x or z. Otherwise, or when no step gets farther, the plain result stands.
DVec3 collide_with_step(const Aabb& box, const DVec3& delta, bool on_ground, float step_height,
                        std::span<const ShapeGrid> grids) {
  if (delta[0] == 0 && delta[1] == 0 && delta[2] == 0) return delta;
  Aabb query = expanded_horizontally(box, delta);
  query.min[1] = box.min[1] + std::min(delta[1], 0.0);
  query.max[1] = box.max[1] + std::max(delta[1], 0.0);
  // Every move asks for these lists; kept per thread, they are refilled rather than allocated each
  // time. Nothing called from here clips another box.
  thread_local std::vector<const ShapeGrid*> near;
  thread_local std::vector<const ShapeGrid*> near2;
  fill_grids_near(grids, query, near);
  const DVec3 plain = resolve_axes(box, delta, near);

  if (step_height <= 0.0f) return plain;
  // Falling and cut short means the box hit a floor during this very move, which permits a step
  // even when `on_ground` is false.
  const bool landed = delta[1] < 0 && plain[1] != delta[1];
  if (!on_ground && !landed) return plain;
  if (plain[0] == delta[0] && plain[2] == delta[2]) return plain;

  // After a landing the step starts from the floor reached, not from the height at which the move
  // began.
  const Aabb base = landed ? moved(box, 1, plain[1]) : box;
  Aabb step_query = expanded_horizontally(base, delta);
  step_query.max[1] = base.max[1] + static_cast<double>(step_height);
  if (!landed) step_query.min[1] = base.min[1] - static_cast<double>(kStandingProbe);
  fill_grids_near(grids, step_query, near2);

  std::vector<float> heights = step_heights(near2, base.min[1], plain[1], step_height);
  // Lowest first, since the loop below takes the first height that gets farther, not the one that
  // gets farthest. Removing repeats saves resolving the same move twice.
  std::sort(heights.begin(), heights.end());
  heights.erase(std::unique(heights.begin(), heights.end()), heights.end());

  const double plain_horizontal = plain[0] * plain[0] + plain[2] * plain[2];
  for (float h : heights) {
    const DVec3 stepped = resolve_axes(base, {delta[0], static_cast<double>(h), delta[2]}, near2);
    // Squared lengths order the same way as lengths, so no root is needed. The comparison is
    // strict: a step that gains nothing is not taken.
    if (stepped[0] * stepped[0] + stepped[2] * stepped[2] > plain_horizontal) {
      // Adds the fall to the landing floor back in. Falling 0.1 and then rising 0.5 gives a y
      // movement of 0.4; the rise itself may have been cut by a ceiling.
      return {stepped[0], (base.min[1] - box.min[1]) + stepped[1], stepped[2]};
    }
  }
  return plain;
}

// Gives the lift that puts the box on top of the block, or nothing when it does not overlap the
// block's top sixteenth. Merely touching does not count.
std::optional<double> push_up_out_of_block(const Aabb& box, IVec3 block) {
  const double x = block.x, y = block.y, z = block.z;
  const Aabb slab{{x, y + kTopSlabBottom, z}, {x + 1, y + 1, z + 1}};
  for (int a = 0; a < 3; ++a) {
    if (!(box.max[a] > slab.min[a] && slab.max[a] > box.min[a])) return std::nullopt;
  }
  const ShapeGrid grid = compile_boxes({slab});
  // Raises the box by one and drops it by one onto the slab; what the drop lacks is the lift. For
  // a block at y 10 and a box bottom at 10.95, the drop from 11.95 stops after 0.95, leaving 0.05.
  return 1.0 + clip_axis(grid, moved(box, 1, 1.0), Axis::Y, -1.0);
}

// Returns whether the moving box meets the obstacle and at what fraction of `delta`. The moving
// box is reduced to its centre and the obstacle grown by half its size, so the test becomes a
// point against a box.
SweepResult sweep_box(const Aabb& moving, const DVec3& delta, const Aabb& obstacle) {
  for (int a = 0; a < 3; ++a) {
    if (!std::isfinite(moving.min[a]) || !std::isfinite(moving.max[a]) || !std::isfinite(delta[a]) ||
        !std::isfinite(obstacle.min[a]) || !std::isfinite(obstacle.max[a])) {
      return {false, 1.0};
    }
  }
  DVec3 centre{}, grown_min{}, grown_max{};
  for (int a = 0; a < 3; ++a) {
    centre[a] = (moving.min[a] + moving.max[a]) * 0.5;
    // The tolerance makes the grown obstacle slightly smaller, so boxes that only touch do not
    // start as a hit.
    const double half = (moving.max[a] - moving.min[a]) * 0.5 - kTolerance;
    grown_min[a] = obstacle.min[a] - half;
    grown_max[a] = obstacle.max[a] + half;
  }
  auto inside = [&](const DVec3& p) {
    for (int a = 0; a < 3; ++a) {
      if (!(grown_min[a] <= p[a] && p[a] < grown_max[a])) return false;
    }
    return true;
  };
  if (inside(centre)) return {true, 0.0};
  // Remembered separately so that a move ending inside counts as a hit at 1.0 even when the loop
  // below records no face crossing.
  const bool end_inside = inside({centre[0] + delta[0], centre[1] + delta[1], centre[2] + delta[2]});

  double best = 1.0;
  bool face_hit = false;
  for (int a = 0; a < 3; ++a) {
    if (std::abs(delta[a]) <= kTolerance) continue;
    // Only the face turned towards the motion can be entered. A centre at 0, a grown face at 1.5
    // and a delta of 3 give 0.5.
    const double time = ((delta[a] > 0 ? grown_min[a] : grown_max[a]) - centre[a]) / delta[a];
    if (!(0 < time && time < best)) continue;
    bool within = true;
    // Crossing the plane of a face is a hit only if the centre lies within the face on the other
    // two axes at that moment.
    for (int o = 0; o < 3 && within; ++o) {
      if (o == a) continue;
      const double p = centre[o] + delta[o] * time;
      within = grown_min[o] - kTolerance < p && p < grown_max[o] + kTolerance;
    }
    if (within) {
      best = time;
      face_hit = true;
    }
  }
  return {face_hit || end_inside, face_hit ? best : 1.0};
}

namespace {

// A contact without cells is refused here, which also protects the division by `cell_count` in
// `apply_averaged_fluid_push`.
bool flow_pushes(const FluidContact& contact) {
  const DVec3& f = contact.flow;
  return contact.cell_count != 0 && f[0] * f[0] + f[1] * f[1] + f[2] * f[2] >= static_cast<double>(kMinimumFlowSquared);
}

DVec3 add_push(const DVec3& velocity, DVec3 push) {
  // Only horizontal speed decides whether the entity rests; a falling one can still qualify. A
  // push of length 0.002 is then stretched to 0.0045 in the same direction, while longer pushes
  // stay as they are.
  if (std::abs(velocity[0]) < kRestingSpeed && std::abs(velocity[2]) < kRestingSpeed) {
    const double m = std::sqrt(push[0] * push[0] + push[1] * push[1] + push[2] * push[2]);
    if (m < kRestingPush) {
      for (double& p : push) p = m >= kNegligiblePush ? p / m * kRestingPush : 0.0;
    }
  }
  return {velocity[0] + push[0], velocity[1] + push[1], velocity[2] + push[2]};
}

}  // namespace

// Uses only the direction of the flow: (0.3, 0, 0.4) has length 0.5, so a strength of 0.01 pushes
// by (0.006, 0, 0.008). `flow_pushes` has already ruled out a zero length.
DVec3 apply_fluid_push(const FluidContact& contact, const DVec3& velocity, double strength) {
  if (!flow_pushes(contact)) return velocity;
  const DVec3& f = contact.flow;
  const double length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  return add_push(velocity, {f[0] / length * strength, f[1] / length * strength, f[2] / length * strength});
}

// Keeps the size of the flow and divides it by the cell count instead of normalising it: a flow of
// (2, 0, 0) over 4 cells with strength 0.01 pushes by 0.005 along x.
DVec3 apply_averaged_fluid_push(const FluidContact& contact, const DVec3& velocity, double strength) {
  if (!flow_pushes(contact)) return velocity;
  const DVec3& f = contact.flow;
  const double scale = strength / static_cast<double>(contact.cell_count);
  return add_push(velocity, {f[0] * scale, f[1] * scale, f[2] * scale});
}

}  // namespace loam::movement
