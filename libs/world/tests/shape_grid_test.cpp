/*
 * Checks how boxes become a ShapeGrid, a set of planes per axis with a solid flag for each cell
 * between them, and how clip_axis uses that grid to shorten a movement. The grids come from block
 * shapes at a position, from free boxes, or from given planes through fill_cells. Filling the same
 * planes again serves as the reference for shapes whose cells are cached.
 */
#include <gtest/gtest.h>

#include "shape_test_util.h"
#include "world/collision.h"
#include "world/movement.h"

namespace loam {
namespace {

using shape_test::shape_of;
using shape_test::state;

Aabb shape_grid_box(double x0, double y0, double z0, double x1, double y1, double z1) { return {{x0, y0, z0}, {x1, y1, z1}}; }

// Cells hold 0 or 1, so their sum is the number of solid ones.
std::size_t solid_cells(const ShapeGrid& grid) {
  std::size_t n = 0;
  for (auto c : grid.cells) n += c;
  return n;
}

TEST(ShapeGrid, CompilesPlanesAndCells) {
  const ShapeGrid unit = movement::compile_block_shape({5, 64, -3}, collision::full_block_shape());
  // Planes are in world coordinates: the block's position is added to the shape, so a full block
  // at x = 5 has planes 5 and 6. N planes make N - 1 cells along an axis.
  EXPECT_EQ(unit.x_planes, (std::vector<double>{5, 6}));
  EXPECT_EQ(unit.y_planes, (std::vector<double>{64, 65}));
  EXPECT_EQ(unit.z_planes, (std::vector<double>{-3, -2}));
  EXPECT_EQ((std::array{unit.nx, unit.ny, unit.nz}), (std::array<std::uint64_t, 3>{1, 1, 1}));
  EXPECT_EQ(unit.cells, (std::vector<std::uint8_t>{1}));
  EXPECT_EQ(unit.boxes, (std::vector<Aabb>{shape_grid_box(5, 64, -3, 6, 65, -2)}));

  // Touching boxes share their plane; the cell index runs z fastest, then y, then x.
  const ShapeGrid touching = movement::compile_boxes({shape_grid_box(0, 0, 0, 1, 1, 1), shape_grid_box(0, 0, 1, 1, 2, 2)});
  EXPECT_EQ(touching.z_planes, (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(touching.y_planes, (std::vector<double>{0, 1, 2}));
  // With one cell along x the order is (y0, z0), (y0, z1), (y1, z0), (y1, z1). Only the third is
  // empty, since the first box ends at y = 1 and the second starts at z = 1.
  EXPECT_EQ(touching.cells, (std::vector<std::uint8_t>{1, 1, 0, 1}));

  const ShapeGrid enclosed = movement::compile_boxes({shape_grid_box(0, 0, 0, 1, 1, 1), shape_grid_box(0.25, 0.25, 0.25, 0.5, 0.5, 0.5)});
  EXPECT_EQ(enclosed.nx, 3u);
  // The inner box adds planes at 0.25 and 0.5, giving 3 cells per axis, but all 27 lie within the
  // outer box and are solid.
  EXPECT_EQ(solid_cells(enclosed), 27u);

  const ShapeGrid flat = movement::compile_boxes({shape_grid_box(0, 1, 0, 1, 1, 1)});
  // Both y faces fall on the same plane, so there are no cells along y and none in the grid.
  // Clipping against it returns the distance unchanged.
  EXPECT_EQ(flat.ny, 0u);
  EXPECT_TRUE(flat.cells.empty());
  EXPECT_EQ(movement::clip_axis(flat, shape_grid_box(0, 2, 0, 1, 3, 1), Axis::Y, -3.0), -3.0);

  // Planes alone make nothing solid; without boxes the one cell stays 0.
  const ShapeGrid no_boxes = movement::fill_cells({}, {0, 1}, {0, 1}, {0, 1});
  EXPECT_EQ(no_boxes.cells, (std::vector<std::uint8_t>{0}));
}

TEST(ShapeGrid, TemplatesUseFixedPlanesAtAnyPosition) {
  const CollisionShape cauldron = collision::cauldron_shape();
  const ShapeGrid here = movement::compile_block_shape({0, 0, 0}, cauldron);
  const ShapeGrid there = movement::compile_block_shape({-1000, 64, 12345}, cauldron);
  EXPECT_EQ((std::array{here.nx, here.ny, here.nz}), (std::array<std::uint64_t, 3>{8, 5, 8}));
  EXPECT_EQ(here.y_planes, (std::vector<double>{0, 0.1875, 0.25, 0.5, 0.75, 1}));
  EXPECT_EQ(there.y_planes, (std::vector<double>{64, 64.1875, 64.25, 64.5, 64.75, 65}));
  EXPECT_EQ(there.x_planes.front(), -1000.0);
  EXPECT_EQ(there.z_planes.back(), 12346.0);
  // Moving the block shifts the planes but not the cells, so one set of cells serves every
  // position.
  EXPECT_EQ(here.cells, there.cells);
  // The cached cells are exactly what filling the template's planes gives.
  EXPECT_EQ(there.cells, movement::fill_cells(there.boxes, there.x_planes, there.y_planes, there.z_planes).cells);

  // The two facings turn the anvil, and the cells must match a fresh fill in both cases.
  for (const char* facing : {"north", "east"}) {
    const auto anvil = shape_of(state("voxelmoor:anvil", {{"facing", facing}}));
    ASSERT_TRUE(anvil);
    const ShapeGrid grid = movement::compile_block_shape({3, 4, 5}, *anvil);
    EXPECT_EQ((std::array{grid.nx, grid.ny, grid.nz}), (std::array<std::uint64_t, 3>{10, 6, 10})) << facing;
    EXPECT_EQ(grid.y_planes, (std::vector<double>{4, 4.25, 4.3125, 4.5, 4.625, 4.75, 5})) << facing;
    EXPECT_EQ(grid.cells, movement::fill_cells(grid.boxes, grid.x_planes, grid.y_planes, grid.z_planes).cells)
        << facing;
  }

  auto lantern = shape_of(state("voxelmoor:lantern", {{"hanging", "true"}, {"waterlogged", "false"}}));
  ASSERT_TRUE(lantern);
  const ShapeGrid in_order = movement::compile_block_shape({0, 0, 0}, *lantern);
  // Swapping the boxes must still give the same grid, so the result can't depend on the order they
  // are listed in.
  std::swap((*lantern)[0], (*lantern)[1]);
  const ShapeGrid reversed = movement::compile_block_shape({0, 0, 0}, *lantern);
  EXPECT_EQ((std::array{reversed.nx, reversed.ny, reversed.nz}), (std::array<std::uint64_t, 3>{10, 9, 10}));
  EXPECT_EQ(reversed.cells, in_order.cells);
  // Two boxes as in a lantern, but both the same one. This must not be taken for the lantern: the
  // equal planes merge and a single cell is left.
  const CollisionShape first_twice{(*lantern)[1], (*lantern)[1]};
  const ShapeGrid not_template = movement::compile_block_shape({0, 0, 0}, first_twice);
  EXPECT_EQ((std::array{not_template.nx, not_template.ny, not_template.nz}), (std::array<std::uint64_t, 3>{1, 1, 1}));
}

TEST(ClipAxis, StopsAtTheFirstSolidLayer) {
  const ShapeGrid block = movement::compile_block_shape({0, 0, 0}, collision::full_block_shape());
  const ShapeGrid no_cells = movement::compile_boxes({});
  const Aabb resting = shape_grid_box(0.2, 1, 0.2, 0.8, 2.8, 0.8);
  // The moving box stands exactly on the block's top, y = 1. Touching stops downward movement at
  // once but leaves upward movement free.
  const struct {
    const char* what;
    // A reference, so both grids must outlive the table; they are locals declared above it.
    const ShapeGrid& grid;
    Aabb moving;
    Axis axis;
    double distance;
    double expected;
  } cases[] = {
      {"resting on top, down", block, resting, Axis::Y, -0.5, 0.0},
      {"resting on top, up", block, resting, Axis::Y, 0.5, 0.5},
      {"falling onto it", block, shape_grid_box(0.2, 1.25, 0.2, 0.8, 3, 0.8), Axis::Y, -0.5, -0.25},
      {"walking into its west face", block, shape_grid_box(-1, 0, 0.2, -0.25, 1.8, 0.8), Axis::X, 0.5, 0.25},
      {"walking into its east face", block, shape_grid_box(1.125, 0, 0.2, 1.5, 1.8, 0.8), Axis::X, -0.5, -0.125},
      {"walking away", block, shape_grid_box(-1, 0, 0.2, -0.25, 1.8, 0.8), Axis::X, -0.5, -0.5},
      {"beside it by less than the tolerance", block, shape_grid_box(0.99999995, 1.25, 0, 2, 3, 1), Axis::Y, -0.5, -0.5},
      {"a distance below the tolerance", block, shape_grid_box(5, 5, 5, 6, 6, 6), Axis::Y, 5e-8, 0.0},
      {"a distance below the tolerance, no cells", no_cells, shape_grid_box(5, 5, 5, 6, 6, 6), Axis::Y, 5e-8, 5e-8},
      {"already inside", block, shape_grid_box(0.2, 0.5, 0.2, 0.8, 2, 0.8), Axis::Y, -0.3, -0.3},
  };
  // Results keep the sign of the request: falling from 1.25 onto the top at 1 gives -0.25. An
  // overlap of 5e-8 at the side is too small to block. A move of 5e-8 becomes 0, except with no
  // cells, where it is returned as is. A box already inside the block is not held or pushed out
  // and moves the full -0.3.
  for (const auto& c : cases)
    EXPECT_EQ(movement::clip_axis(c.grid, c.moving, c.axis, c.distance), c.expected) << c.what;
}

}  // namespace
}  // namespace loam
