#include "world/movement.h"

#include <gtest/gtest.h>

#include <limits>

#include "world/collision.h"

namespace loam {
namespace {

Aabb box(double x0, double y0, double z0, double x1, double y1, double z1) { return {{x0, y0, z0}, {x1, y1, z1}}; }

ShapeGrid full_at(IVec3 p) { return movement::compile_block_shape(p, collision::full_block_shape()); }
ShapeGrid slab_at(IVec3 p) { return movement::compile_block_shape(p, collision::bottom_slab_shape()); }

// A floor of full blocks under y = base, x and z from 0 to 2, and `obstacle` on it at x = 1.
std::vector<ShapeGrid> floor_with(ShapeGrid obstacle, int base = 0) {
  std::vector<ShapeGrid> grids;
  for (int x = 0; x < 3; ++x) {
    for (int z = 0; z < 3; ++z) grids.push_back(full_at({x, base - 1, z}));
  }
  grids.push_back(std::move(obstacle));
  return grids;
}

// A player-sized box standing at y with its east face 0.2 before x = 1.
Aabb player_at(double y) { return box(0.2, y, 0.2, 0.8, y + 1.8, 0.8); }
// How far it walks east before touching x = 1.
const double kToTheBlock = 1 - 0.8;

TEST(CollideWithStep, PlainMovesAndEmptyInputs) {
  const auto grids = floor_with(full_at({1, 0, 0}));
  EXPECT_EQ(movement::collide_with_step(player_at(0), {0, 0, 0}, true, 0.6f, grids), (DVec3{0, 0, 0}));
  EXPECT_EQ(movement::collide_with_step(player_at(0), {0.5, -0.08, 3}, true, 0.6f, {}), (DVec3{0.5, -0.08, 3}));
  // Gravity is taken up by the floor.
  EXPECT_EQ(movement::collide_with_step(player_at(0), {0, -0.08, 0}, true, 0.6f, grids), (DVec3{0, 0, 0}));
}

TEST(CollideWithStep, AFullBlockIsTooHighToStepOn) {
  const auto grids = floor_with(full_at({1, 0, 0}));
  EXPECT_EQ(movement::collide_with_step(player_at(0), {0.5, -0.08, 0}, true, 0.6f, grids), (DVec3{kToTheBlock, 0, 0}));
  const std::vector<const ShapeGrid*> near = movement::grids_near(grids, box(0.2, -1e-5, 0.2, 1.3, 2.4, 0.8));
  // Two floor blocks and the obstacle are near. Heights 0 (the plain movement) and 1 (above the step)
  // are no candidates; duplicates are kept until the caller sorts them.
  EXPECT_TRUE(movement::step_heights(near, 0.0, 0.0, 0.6f).empty());
  EXPECT_EQ(movement::step_heights(near, 0.0, -0.5, 1.0f), (std::vector<float>{0, 0, 0, 1}));
}

TEST(CollideWithStep, StepsOntoASlabAndStaysRaised) {
  const auto grids = floor_with(slab_at({1, 0, 0}));
  EXPECT_EQ(movement::collide_with_step(player_at(0), {0.5, -0.08, 0}, true, 0.6f, grids), (DVec3{0.5, 0.5, 0}));
  EXPECT_EQ(movement::collide_with_step(player_at(0), {0.5, -0.08, 0}, true, 0.0f, grids), (DVec3{kToTheBlock, 0, 0}));
}

TEST(CollideWithStep, OnlyLandingOrStandingBoxesStep) {
  const auto grids = floor_with(slab_at({1, 0, 0}));
  // Lands this move, is blocked by the slab, and steps from the landed height.
  const DVec3 landed = movement::collide_with_step(player_at(0.3), {0.5, -0.5, 0}, false, 0.6f, grids);
  EXPECT_EQ(landed[0], 0.5);
  EXPECT_DOUBLE_EQ(landed[1], 0.2);

  // Falling past the slab's top without landing: no step while airborne, a step when on the ground.
  const DVec3 delta{0.5, -0.1, 0};
  EXPECT_EQ(movement::collide_with_step(player_at(0.2), delta, false, 0.6f, grids), (DVec3{kToTheBlock, -0.1, 0}));
  const DVec3 stepped = movement::collide_with_step(player_at(0.2), delta, true, 0.6f, grids);
  EXPECT_EQ(stepped[0], 0.5);
  EXPECT_EQ(stepped[1], static_cast<double>(static_cast<float>(0.5 - 0.2)));
}

TEST(ResolveAxes, YFirstThenTheLargerHorizontalAxis) {
  // A block diagonally ahead: whichever horizontal axis goes first passes, the second is stopped.
  const ShapeGrid corner = full_at({1, 0, 1});
  const std::vector<const ShapeGrid*> grids{&corner};
  const Aabb unit = box(0, 0, 0, 1, 1, 1);
  EXPECT_EQ(movement::resolve_axes(unit, {1, 0, 1}, grids), (DVec3{1, 0, 0}));
  EXPECT_EQ(movement::resolve_axes(unit, {1, 0, 1.01}, grids), (DVec3{0, 0, 1.01}));
  EXPECT_EQ(movement::resolve_axes(unit, {1, 0, 1}, {}), (DVec3{1, 0, 1}));
  // Once a clip leaves less than the tolerance, the later grids are not asked and it becomes 0.
  const ShapeGrid above = full_at({0, 1, 0});
  const std::vector<const ShapeGrid*> two{&above, &above};
  EXPECT_EQ(movement::resolve_axes(box(0, -0.00000005, 0, 1, 0.99999995, 1), {0, 0.5, 0}, two), (DVec3{0, 0, 0}));
}

TEST(GridsNear, WholeUnitBlocksTouchOnlyWithRealOverlap) {
  const ShapeGrid aligned = full_at({0, 0, 0});
  const ShapeGrid shifted = movement::compile_boxes({box(0.5, 0, 0, 1.5, 1, 1)});
  const ShapeGrid slab = slab_at({0, 0, 0});
  EXPECT_TRUE(movement::grid_touches_box(aligned, box(0.99999995, 0, 0, 2, 1, 1)));
  EXPECT_FALSE(movement::grid_touches_box(aligned, box(1, 0, 0, 2, 1, 1)));
  EXPECT_FALSE(movement::grid_touches_box(shifted, box(1.49999995, 0, 0, 2, 1, 1)));
  EXPECT_TRUE(movement::grid_touches_box(shifted, box(1.4999998, 0, 0, 2, 1, 1)));
  EXPECT_FALSE(movement::grid_touches_box(slab, box(0.99999995, 0, 0, 2, 1, 1)));
  EXPECT_FALSE(movement::grid_touches_box(movement::compile_boxes({}), box(-10, -10, -10, 10, 10, 10)));

  const std::vector<ShapeGrid> grids = {full_at({5, 0, 0}), full_at({0, 0, 0}), full_at({1, 0, 0})};
  EXPECT_EQ(movement::grids_near(grids, box(0.5, 0.5, 0.5, 1.5, 0.7, 0.7)),
            (std::vector<const ShapeGrid*>{&grids[1], &grids[2]}));
}

TEST(PushUpOutOfBlock, LiftsOutOfTheTopSixteenth) {
  const IVec3 block{2, 10, -3};
  const auto lift = movement::push_up_out_of_block(box(2.2, 10.95, -2.8, 2.8, 11.2, -2.2), block);
  ASSERT_TRUE(lift);
  EXPECT_EQ(*lift, 11 - 10.95);
  EXPECT_EQ(movement::push_up_out_of_block(box(2.2, 10.5, -2.8, 2.8, 11.2, -2.2), block), 0.5);
  EXPECT_EQ(movement::push_up_out_of_block(box(2.2, 9.5, -2.8, 2.8, 10.96, -2.2), block), 0.0);
  EXPECT_FALSE(movement::push_up_out_of_block(box(2.2, 10.5, -2.8, 2.8, 10.9375, -2.2), block));
  EXPECT_FALSE(movement::push_up_out_of_block(box(3, 10.95, -2.8, 3.5, 11.2, -2.2), block));
}

TEST(SweepBox, ContactAlongTheWay) {
  const Aabb unit = box(0, 0, 0, 1, 1, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const SweepResult ahead = movement::sweep_box(unit, {2, 0, 0}, box(2, 0, 0, 3, 1, 1));
  EXPECT_TRUE(ahead.hit);
  EXPECT_DOUBLE_EQ(ahead.t, (1.5 + 1e-7 - 0.5) / 2);
  EXPECT_EQ(movement::sweep_box(unit, {0, 0, 0}, box(0.5, 0.5, 0.5, 2, 2, 2)), (SweepResult{true, 0.0}));
  // Touching faces do not overlap once the moving box is shrunk by the tolerance.
  EXPECT_EQ(movement::sweep_box(unit, {0, 0, 0}, box(1, 0, 0, 2, 1, 1)), (SweepResult{false, 1.0}));
  EXPECT_EQ(movement::sweep_box(unit, {1e-8, 1e-8, 1e-8}, box(1, 0, 0, 2, 1, 1)), (SweepResult{false, 1.0}));
  EXPECT_EQ(movement::sweep_box(unit, {2, 0, 0}, box(2, 3, 0, 3, 4, 1)), (SweepResult{false, 1.0}));
  EXPECT_EQ(movement::sweep_box(unit, {nan, 0, 0}, box(0, 0, 0, 1, 1, 1)), (SweepResult{false, 1.0}));
}

TEST(FluidPush, NormalisedAndAveragedCurrents) {
  const DVec3 resting{0.001, -0.02, 0};
  const DVec3 moving{0.2, 0, 0};
  const FluidContact strong{{3, 0, 4}, 2};

  const DVec3 pushed = movement::apply_fluid_push(strong, moving, 0.014);
  EXPECT_DOUBLE_EQ(pushed[0], 0.2 + 0.6 * 0.014);
  EXPECT_DOUBLE_EQ(pushed[2], 0.8 * 0.014);

  // A resting entity is pushed at least 0.0045; a push under 1e-4 is dropped.
  const DVec3 lifted = movement::apply_fluid_push(strong, resting, 0.001);
  EXPECT_DOUBLE_EQ(lifted[0], 0.001 + 0.6 * 0.0045);
  EXPECT_DOUBLE_EQ(lifted[2], 0.8 * 0.0045);
  EXPECT_EQ(movement::apply_fluid_push(strong, resting, 0.00005), resting);
  EXPECT_DOUBLE_EQ(movement::apply_fluid_push(strong, moving, 0.00005)[0], 0.2 + 0.6 * 0.00005);

  const DVec3 averaged = movement::apply_averaged_fluid_push(strong, moving, 0.014);
  EXPECT_DOUBLE_EQ(averaged[0], 0.2 + 3 * (0.014 / 2));
  EXPECT_DOUBLE_EQ(averaged[2], 4 * (0.014 / 2));

  // No cells, or a flow below the threshold, push nothing.
  EXPECT_EQ(movement::apply_fluid_push(FluidContact{{3, 0, 4}, 0}, moving, 0.014), moving);
  EXPECT_EQ(movement::apply_averaged_fluid_push(FluidContact{{0.003, 0, 0}, 1}, moving, 0.014), moving);
  EXPECT_NE(movement::apply_fluid_push(FluidContact{{0.0032, 0, 0}, 1}, moving, 0.014), moving);
}

}  // namespace
}  // namespace loam
