/*
 * Compares the shapes built by the collision functions with boxes written out by hand in
 * sixteenths of a block. The large table sends each state through classify and then outline_shape,
 * so traits and properties both take part in the result. The later tests call the lever, button,
 * wall and fence gate builders directly, to pin down which properties they accept and how boxes
 * are split. Results are compared exactly, with no tolerance.
 */
#include <gtest/gtest.h>

#include "shape_test_util.h"
#include "world/collision.h"

namespace loam {
namespace {

using shape_test::describe;
using shape_test::sixteenths;
using shape_test::state;

// No outline at all. This is a different result from an optional that holds an empty
// CollisionShape, which is what the water and lava rows expect, so the two must not be swapped in
// the table.
const std::optional<CollisionShape> kOutlineShapeNone = std::nullopt;
const CollisionShape kOutlineShapeFull = sixteenths({{0, 0, 0, 16, 16, 16}});

// Several rows come in pairs that differ in one property, so a failure points at the rule that
// broke. Wheat grows from 2 sixteenths at age 0 to a full block at age 7, while potatoes with age
// 8 give no outline. A value or property the block doesn't have, such as soul_sand with x=y or a
// wall_torch facing up, also gives none rather than a default box.
TEST(OutlineShape, TargetsForThinAndWalkThroughBlocks) {
  // Only in_wall and open vary. With in_wall true the top drops from 16 to 13 sixteenths, and
  // opening such a gate leaves its outline as it was.
  auto gate = [](const char* in_wall, const char* open) {
    return state("voxelmoor:spruce_fence_gate",
                 {{"facing", "south"}, {"in_wall", in_wall}, {"open", open}, {"powered", "false"}});
  };
  // A wall with a single north arm and no post. The arm runs from z 0 to 11, past the middle of
  // the block, and its height depends on the side: 14 sixteenths for low, 16 for tall.
  auto wall_north = [](const char* side) {
    return state("voxelmoor:cobblestone_wall", {{"up", "false"},
                                                {"north", side},
                                                {"east", "none"},
                                                {"south", "none"},
                                                {"west", "none"},
                                                {"waterlogged", "false"}});
  };
  const struct {
    BlockState state;
    std::optional<CollisionShape> expected;
  } cases[] = {
      {state("voxelmoor:snow", {{"layers", "1"}}), sixteenths({{0, 0, 0, 16, 2, 16}})},
      {state("voxelmoor:snow", {{"layers", "8"}}), kOutlineShapeFull},
      {state("voxelmoor:wheat", {{"age", "7"}}), kOutlineShapeFull},
      {state("voxelmoor:wheat", {{"age", "0"}}), sixteenths({{0, 0, 0, 16, 2, 16}})},
      {state("voxelmoor:beetroots", {{"age", "3"}}), sixteenths({{0, 0, 0, 16, 8, 16}})},
      {state("voxelmoor:carrots", {{"age", "7"}}), sixteenths({{0, 0, 0, 16, 9, 16}})},
      {state("voxelmoor:potatoes", {{"age", "8"}}), kOutlineShapeNone},
      {gate("true", "false"), sixteenths({{0, 0, 6, 16, 13, 10}})},
      {gate("false", "false"), sixteenths({{0, 0, 6, 16, 16, 10}})},
      {gate("true", "true"), sixteenths({{0, 0, 6, 16, 13, 10}})},
      {wall_north("low"), sixteenths({{5, 0, 0, 11, 14, 11}})},
      {wall_north("tall"), sixteenths({{5, 0, 0, 11, 16, 11}})},
      {state("voxelmoor:blue_wall_banner", {{"facing", "north"}}), sixteenths({{0, 0, 14, 16, 12.5f, 16}})},
      {state("voxelmoor:blue_wall_banner", {{"facing", "east"}}), sixteenths({{0, 0, 0, 2, 12.5f, 16}})},
      {state("voxelmoor:blue_banner", {{"rotation", "3"}}), sixteenths({{4, 0, 4, 12, 16, 12}})},
      {state("voxelmoor:lever", {{"face", "floor"}, {"facing", "east"}, {"powered", "false"}}),
       sixteenths({{4, 0, 5, 12, 6, 11}})},
      {state("voxelmoor:stone_button", {{"face", "wall"}, {"facing", "north"}, {"powered", "true"}}),
       sixteenths({{5, 6, 15, 11, 10, 16}})},
      {state("voxelmoor:stone_button", {{"face", "wall"}, {"facing", "north"}, {"powered", "false"}}),
       sixteenths({{5, 6, 14, 11, 10, 16}})},
      {state("voxelmoor:water", {{"level", "0"}}), CollisionShape{}},
      {state("voxelmoor:lava"), CollisionShape{}},
      {state("voxelmoor:soul_sand"), kOutlineShapeFull},
      {state("voxelmoor:soul_sand", {{"x", "y"}}), kOutlineShapeNone},
      {state("voxelmoor:honey_block"), kOutlineShapeFull},
      {state("voxelmoor:potted_fern"), sixteenths({{5, 0, 5, 11, 6, 11}})},
      {state("voxelmoor:short_grass"), sixteenths({{2, 0, 2, 14, 13, 14}})},
      {state("voxelmoor:large_fern", {{"half", "upper"}}), kOutlineShapeFull},
      {state("voxelmoor:birch_sapling", {{"stage", "1"}}), sixteenths({{2, 0, 2, 14, 12, 14}})},
      {state("voxelmoor:bamboo_sapling"), kOutlineShapeNone},
      {state("voxelmoor:soul_torch"), sixteenths({{6, 0, 6, 10, 10, 10}})},
      {state("voxelmoor:wall_torch", {{"facing", "east"}}), sixteenths({{0, 3, 5.5f, 5, 13, 10.5f}})},
      {state("voxelmoor:wall_torch", {{"facing", "up"}}), kOutlineShapeNone},
      {state("voxelmoor:vine",
             {{"east", "false"}, {"north", "true"}, {"south", "false"}, {"up", "false"}, {"west", "true"}}),
       sixteenths({{0, 0, 0, 1, 16, 16}, {1, 0, 0, 16, 16, 1}})},
      {state("voxelmoor:vine",
             {{"east", "false"}, {"north", "false"}, {"south", "false"}, {"up", "false"}, {"west", "false"}}),
       kOutlineShapeNone},
      {state("voxelmoor:oak_fence",
             {{"north", "false"}, {"east", "false"}, {"south", "false"}, {"west", "false"}, {"waterlogged", "false"}}),
       sixteenths({{6, 0, 6, 10, 16, 10}})},
      {state("voxelmoor:glass_pane",
             {{"north", "false"}, {"east", "false"}, {"south", "true"}, {"west", "false"}, {"waterlogged", "false"}}),
       sixteenths({{7, 0, 7, 9, 16, 16}})},
      // Everything else is outlined by its collision boxes; an empty collision has no outline.
      {state("voxelmoor:stone"), kOutlineShapeFull},
      {state("voxelmoor:oak_slab", {{"type", "top"}}), sixteenths({{0, 8, 0, 16, 16, 16}})},
      {state("voxelmoor:poppy"), kOutlineShapeNone},
      {state("voxelmoor:bubble_column", {{"drag", "true"}}), kOutlineShapeNone},
      {state("stone"), kOutlineShapeNone},
  };
  for (const auto& c : cases) {
    // The traits are computed from the same state that is passed in, so a wrong classification
    // shows up here as a wrong shape.
    const auto actual = collision::outline_shape(c.state, block_traits::classify(c.state));
    // Exact float comparison works because sixteenths such as 12.5 / 16 = 0.78125 have exact
    // binary values. EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    EXPECT_EQ(actual, c.expected) << describe(c.state) << "\n  got      " << describe(actual) << "\n  expected "
                                  << describe(c.expected);
  }
}

TEST(ShapeBuilders, LeversAndButtonsReadTheirPropertiesDifferently) {
  // A lever needs exactly its three properties; a button ignores extra ones.
  EXPECT_FALSE(collision::lever_shape(state(
      "voxelmoor:lever", {{"face", "wall"}, {"facing", "north"}, {"powered", "false"}, {"waterlogged", "false"}})));
  // The name "any" is accepted, so the builder goes by the properties alone. A lever facing west
  // sits against the east side of its cell, x 10 to 16.
  EXPECT_EQ(collision::lever_shape(state("any", {{"face", "wall"}, {"facing", "west"}, {"powered", "false"}})),
            sixteenths({{10, 4, 5, 16, 12, 11}}));
  // The button builder takes the bare properties instead of a state. Unpowered on the ceiling it
  // is 2 sixteenths thick, y 14 to 16, and facing east makes it longer along z than along x.
  EXPECT_EQ(collision::button_shape(
                {{"face", "ceiling"}, {"facing", "east"}, {"powered", "false"}, {"extra", "x"}, {"more", "y"}}),
            sixteenths({{6, 14, 5, 10, 16, 11}}));
  // Extra properties are ignored, but a missing one is not: without powered there is no shape.
  EXPECT_FALSE(collision::button_shape({{"face", "ceiling"}, {"facing", "east"}}));
}

TEST(ShapeBuilders, WallShapeVariants) {
  WallProps east_low{};
  east_low.east = WallSide::Low;
  // The same low arm is 24 sixteenths high for collision, one and a half blocks, but only 14 for
  // the outline.
  EXPECT_EQ(collision::wall_shape(east_low, ShapeVariant::Collision), sixteenths({{5, 0, 5, 16, 24, 11}}));
  EXPECT_EQ(collision::wall_shape(east_low, ShapeVariant::Outline), sixteenths({{5, 0, 5, 16, 14, 11}}));
  // Default WallProps have neither post nor arms, which gives a shape without boxes.
  EXPECT_EQ(collision::wall_shape(WallProps{}, ShapeVariant::Collision), CollisionShape{});
  // The arms through the post merge into one run along x; the post keeps only what sticks out of it.
  WallProps post_and_arms{};
  post_and_arms.up = true;
  post_and_arms.east = WallSide::Tall;
  post_and_arms.west = WallSide::Tall;
  // The merged arms cover z 5 to 11 over the whole width. The post spans 4 to 12 in x and z, so
  // what is left of it is two strips, z 4 to 5 and z 11 to 12, and no two boxes overlap.
  EXPECT_EQ(collision::wall_shape(post_and_arms, ShapeVariant::Outline),
            sixteenths({{0, 0, 5, 16, 16, 11}, {4, 0, 4, 12, 16, 5}, {4, 0, 11, 12, 16, 12}}));
}

TEST(ShapeBuilders, FenceGateBoxNeedsAGate) {
  const auto gate = state("voxelmoor:oak_fence_gate",
                          {{"facing", "west"}, {"in_wall", "false"}, {"open", "false"}, {"powered", "false"}});
  // Facing west turns the gate so that it is thin along x, 6/16 = 0.375 to 10/16 = 0.625, and
  // spans the full z. The parentheses keep the commas in the braces from splitting the macro's
  // arguments.
  EXPECT_EQ(collision::fence_gate_box(gate, block_traits::classify(gate), 1.0f),
            (ShapeBox{0.375f, 0, 0, 0.625f, 1, 1}));
  auto rejected = gate;
  // "no" is neither "true" nor "false". The change is made on a copy and the traits are classified
  // again, so the name still says fence gate and only the bad value can cause the rejection.
  rejected.properties["in_wall"] = "no";
  EXPECT_FALSE(collision::fence_gate_box(rejected, block_traits::classify(rejected), 1.0f));
}

}  // namespace
}  // namespace loam
