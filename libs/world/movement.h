#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/position.h"
#include "world/collision.h"
#include "world/fluid_contact.h"

namespace loam {

// An axis-aligned box in world block units: min x, min y, min z, then max x, max y, max z.
struct Aabb {
  DVec3 min{};
  DVec3 max{};
  friend bool operator==(const Aabb&, const Aabb&) = default;
};

// The boxes of one block in world coordinates, cut into cells by their distinct coordinates; clipping
// walks the cells layer by layer instead of testing every box.
struct ShapeGrid {
  std::vector<Aabb> boxes;
  std::vector<double> x_planes;
  std::vector<double> y_planes;
  std::vector<double> z_planes;
  std::vector<std::uint8_t> cells;  // 1 solid, 0 empty, at (ix * ny + iy) * nz + iz
  std::uint64_t nx = 0, ny = 0, nz = 0;
};

enum class Axis : std::uint8_t { X = 0, Y = 1, Z = 2 };

struct SweepResult {
  bool hit = false;
  double t = 1.0;  // fraction of the delta travelled before contact
  friend bool operator==(const SweepResult&, const SweepResult&) = default;
};

namespace movement {

// Tolerance of clipping and movement, in blocks.
inline constexpr double kTolerance = 1e-7;

ShapeGrid compile_boxes(std::vector<Aabb> boxes);
// The plane lists must be ascending and pairwise distinct.
ShapeGrid fill_cells(std::vector<Aabb> boxes, std::vector<double> x_planes, std::vector<double> y_planes,
                     std::vector<double> z_planes);
// The grid of a block shape placed at `position`. Three recurring many-box shapes use fixed, finer
// plane lists whose cells are computed once per process.
ShapeGrid compile_block_shape(IVec3 position, std::span<const ShapeBox> boxes);
// How much of the signed `distance` the box can travel along `axis` before entering a solid cell.
double clip_axis(const ShapeGrid& grid, const Aabb& box, Axis axis, double distance);

bool grid_touches_box(const ShapeGrid& grid, const Aabb& query);
// The grids touching `query`, in list order.
std::vector<const ShapeGrid*> grids_near(std::span<const ShapeGrid> grids, const Aabb& query);

// Clips y, then the larger horizontal component, then the other one.
DVec3 resolve_axes(const Aabb& box, const DVec3& delta, std::span<const ShapeGrid* const> grids);
// The movement the box can make, stepping up onto obstacles no higher than `step_height` when it stands
// on the ground or lands during this move.
DVec3 collide_with_step(const Aabb& box, const DVec3& delta, bool on_ground, float step_height,
                        std::span<const ShapeGrid> grids);

// Walks the candidate step heights of a list of grids: every y plane between the base and the step
// height, except the height the plain movement already reaches.
struct StepHeightCursor {
  std::span<const ShapeGrid* const> grids;
  double base_bottom = 0;
  float plain_y = 0;
  float step_height = 0;
  std::size_t grid = 0;
  std::size_t plane = 0;
};
StepHeightCursor step_heights_begin(std::span<const ShapeGrid* const> grids, double base_bottom, double plain_y,
                                    float step_height);
std::optional<float> step_heights_next(StepHeightCursor& cursor);
// Candidates in grid order, then plane order (not sorted, duplicates kept).
std::vector<float> step_heights(std::span<const ShapeGrid* const> grids, double base_bottom, double plain_y,
                                float step_height);

// How far to lift a box that overlaps the top sixteenth of the block at `block`; none when it does not.
std::optional<double> push_up_out_of_block(const Aabb& box, IVec3 block);
// Whether `moving`, travelling by `delta`, touches `obstacle`, and when.
SweepResult sweep_box(const Aabb& moving, const DVec3& delta, const Aabb& obstacle);

// Adds the current of one fluid to a velocity: the flow's direction scaled by `strength`.
DVec3 apply_fluid_push(const FluidContact& contact, const DVec3& velocity, double strength);
// The same with the flow averaged over the contributing cells instead of normalised.
DVec3 apply_averaged_fluid_push(const FluidContact& contact, const DVec3& velocity, double strength);

}  // namespace movement
}  // namespace loam
