/*
 * Pins the mapping from a block state, meaning an id and its string properties, to the boxes that
 * entities collide with. Each test fills a table of states with expected shapes and hands it to
 * expect_shapes, which calls the reader for each row and prints both shapes on a mismatch. Three
 * outcomes are kept apart: a list of boxes, an empty list for a block one can walk through, and
 * nullopt for a state that is not recognised. Expected boxes are written in sixteenths of a block,
 * and their order counts.
 */
#include <gtest/gtest.h>

#include "shape_test_util.h"
#include "world/collision.h"

namespace loam {
namespace {

using shape_test::describe;
using shape_test::shape_of;
using shape_test::sixteenths;
using shape_test::Sixteenths;
using shape_test::state;

// One table row: the state to look up and the exact result wanted. An engaged but empty shape is a
// real answer and does not match nullopt.
struct ShapeCase {
  BlockState state;
  std::optional<CollisionShape> expected;  // none: no shape known
};

// kNone and kEmpty must not be swapped in a table: the first means the state was refused, the
// second that the block is known and has no collision.
const std::optional<CollisionShape> kNone = std::nullopt;
const CollisionShape kEmpty = {};
const CollisionShape kCollisionShapeFull = sixteenths({{0, 0, 0, 16, 16, 16}});

// The reader is a plain function pointer, so a table can be run against any function with this
// signature. The check is an EXPECT, so one bad row does not hide the rows after it.
void expect_shapes(const std::vector<ShapeCase>& cases, std::optional<CollisionShape> (*reader)(const BlockState&)) {
  for (const ShapeCase& c : cases) {
    const auto actual = reader(c.state);
    EXPECT_EQ(actual, c.expected) << describe(c.state) << "\n  got      " << describe(actual) << "\n  expected "
                                  << describe(c.expected);
  }
}

// A full set of trapdoor properties, shared by a material that is accepted and one that is
// refused, so that the material is all that differs between those two rows.
const std::initializer_list<std::pair<const std::string, std::string>> kTrapdoorOpenNorth = {
    {"facing", "north"}, {"half", "bottom"}, {"open", "true"}, {"powered", "false"}, {"waterlogged", "false"}};

// Covers blocks whose shape follows from the id, with properties serving mainly as a validity
// check. Ids need the voxelmoor namespace, since both the bare and the foreign "stone" are
// refused.
TEST(CollisionShape, SimpleBlocksAndNamespaces) {
  // How strict the property check is depends on the block. Stone accepts any properties, while
  // soul sand and lodestone are refused when given one they do not have, and a barrier is refused
  // without its waterlogged value. Numbers and names are held to their range: frosted ice stops at
  // age 3, leaf litter at 4 segments, and "up_up" is no orientation. The stained glass row shows a
  // match by suffix, whatever the prefix, whereas tinted glass is not covered by it.
  expect_shapes(
      {
          {state("voxelmoor:stone", {{"anything", "at all"}}), kCollisionShapeFull},
          {state("stone"), kNone},
          {state("othergame:stone"), kNone},
          {state("voxelmoor:oak_log", {{"axis", "y"}}), kCollisionShapeFull},
          {state("voxelmoor:birch_planks"), kCollisionShapeFull},
          {state("voxelmoor:iron_ore"), kCollisionShapeFull},
          {state("voxelmoor:white_glazed_terracotta", {{"facing", "north"}}), kCollisionShapeFull},
          {state("voxelmoor:anything_stained_glass"), kCollisionShapeFull},
          {state("voxelmoor:tinted_glass"), kNone},
          {state("voxelmoor:glass"), kCollisionShapeFull},
          {state("voxelmoor:no_such_block"), kNone},
          {state("voxelmoor:air"), kEmpty},
          {state("voxelmoor:water", {{"level", "0"}}), kEmpty},
          {state("voxelmoor:poppy"), kEmpty},
          {state("voxelmoor:red_tulip"), kEmpty},
          {state("voxelmoor:oak_sapling", {{"stage", "0"}}), kEmpty},
          {state("voxelmoor:farmland", {{"moisture", "7"}}), sixteenths({{0, 0, 0, 16, 15, 16}})},
          {state("voxelmoor:soul_sand"), sixteenths({{0, 0, 0, 16, 14, 16}})},
          {state("voxelmoor:soul_sand", {{"x", "y"}}), kNone},
          {state("voxelmoor:honey_block"), sixteenths({{1, 0, 1, 15, 15, 15}})},
          {state("voxelmoor:magma_block"), kCollisionShapeFull},
          {state("voxelmoor:lodestone", {{"x", "y"}}), kNone},
          {state("voxelmoor:flower_pot"), sixteenths({{5, 0, 5, 11, 6, 11}})},
          {state("voxelmoor:potted_cactus"), sixteenths({{5, 0, 5, 11, 6, 11}})},
          {state("voxelmoor:stonecutter", {{"facing", "west"}}), sixteenths({{0, 0, 0, 16, 9, 16}})},
          {state("voxelmoor:stonecutter", {{"facing", "up"}}), kNone},
          {state("voxelmoor:frosted_ice", {{"age", "3"}}), kCollisionShapeFull},
          {state("voxelmoor:frosted_ice", {{"age", "4"}}), kNone},
          {state("voxelmoor:jigsaw", {{"orientation", "north_up"}}), kCollisionShapeFull},
          {state("voxelmoor:jigsaw", {{"orientation", "up_up"}}), kNone},
          {state("voxelmoor:barrier", {{"waterlogged", "true"}}), kCollisionShapeFull},
          {state("voxelmoor:barrier"), kNone},
          {state("voxelmoor:leaf_litter", {{"facing", "east"}, {"segment_amount", "4"}}), kEmpty},
          {state("voxelmoor:leaf_litter", {{"facing", "east"}, {"segment_amount", "5"}}), kNone},
      },
      shape_of);
}

// Covers blocks with a numeric property. Numbers must be in range and in plain decimal form, so
// "01", "07" and "+7" are refused although they would parse to valid values.
TEST(CollisionShape, LayeredAndAgedBlocks) {
  // Snow collides one layer lower than its count, at two sixteenths per layer: 1 layer gives (1 -
  // 1) * 2 = 0 and so an empty shape, 2 layers give 2, and 8 layers give 14 instead of 16. The
  // upper limit belongs to the block: wheat ends at age 7, beetroots at age 3. Both sculk sensors
  // share a shape 8 high, but the calibrated one also demands a facing. Carpets come from a fixed
  // set of names and take no properties.
  expect_shapes(
      {
          {state("voxelmoor:snow", {{"layers", "1"}}), kEmpty},
          {state("voxelmoor:snow", {{"layers", "2"}}), sixteenths({{0, 0, 0, 16, 2, 16}})},
          {state("voxelmoor:snow", {{"layers", "8"}}), sixteenths({{0, 0, 0, 16, 14, 16}})},
          {state("voxelmoor:snow", {{"layers", "9"}}), kNone},
          {state("voxelmoor:snow", {{"layers", "01"}}), kNone},
          {state("voxelmoor:wheat", {{"age", "7"}}), kEmpty},
          {state("voxelmoor:wheat", {{"age", "8"}}), kNone},
          {state("voxelmoor:wheat", {{"age", "+7"}}), kNone},
          {state("voxelmoor:wheat", {{"age", "07"}}), kNone},
          {state("voxelmoor:wheat", {{"age", "7"}, {"extra", "1"}}), kNone},
          {state("voxelmoor:beetroots", {{"age", "3"}}), kEmpty},
          {state("voxelmoor:beetroots", {{"age", "4"}}), kNone},
          {state("voxelmoor:white_carpet"), sixteenths({{0, 0, 0, 16, 1, 16}})},
          {state("voxelmoor:moss_carpet"), sixteenths({{0, 0, 0, 16, 1, 16}})},
          {state("voxelmoor:white_carpet", {{"waterlogged", "false"}}), kNone},
          {state("voxelmoor:plaid_carpet"), kNone},
          {state("voxelmoor:water_cauldron", {{"level", "3"}}), collision::cauldron_shape()},
          {state("voxelmoor:water_cauldron", {{"level", "0"}}), kNone},
          {state("voxelmoor:lava_cauldron"), collision::cauldron_shape()},
          {state("voxelmoor:sculk_sensor",
                 {{"power", "15"}, {"sculk_sensor_phase", "cooldown"}, {"waterlogged", "false"}}),
           sixteenths({{0, 0, 0, 16, 8, 16}})},
          {state("voxelmoor:sculk_sensor",
                 {{"power", "16"}, {"sculk_sensor_phase", "active"}, {"waterlogged", "false"}}),
           kNone},
          {state("voxelmoor:sculk_sensor",
                 {{"power", "+5"}, {"sculk_sensor_phase", "active"}, {"waterlogged", "false"}}),
           kNone},
          {state("voxelmoor:calibrated_sculk_sensor",
                 {{"facing", "east"}, {"power", "0"}, {"sculk_sensor_phase", "inactive"}, {"waterlogged", "true"}}),
           sixteenths({{0, 0, 0, 16, 8, 16}})},
          {state("voxelmoor:calibrated_sculk_sensor",
                 {{"power", "0"}, {"sculk_sensor_phase", "inactive"}, {"waterlogged", "true"}}),
           kNone},
      },
      shape_of);
}

// Covers small blocks for which a property moves, turns or resizes the boxes, or has no effect on
// them but must still be valid.
TEST(CollisionShape, PropertyDrivenSmallBlocks) {
  // Varies just the third bottle, so a refused row can be blamed on that one value.
  const auto bottles = [](std::string third) {
    return state("voxelmoor:brewing_stand",
                 {{"has_bottle_0", "true"}, {"has_bottle_1", "false"}, {"has_bottle_2", std::move(third)}});
  };
  // Starts from a state whose three bottle values are all well formed, so the added fourth key is
  // the sole reason for the refusal. Unknown keys are not skipped.
  auto four_bottles = bottles("true");
  four_bottles.properties["has_bottle_3"] = "true";
  // A ladder sits against the side opposite its facing: north gives z 13 to 16, east gives x 0 to
  // 3. A chain is 3 wide, from 6.5 to 9.5, and runs the full length of its axis. Hanging lifts
  // both lantern boxes by 1, so 0 to 7 becomes 1 to 8 and 7 to 9 becomes 8 to 10. Lit, powered and
  // bottle values leave the boxes unchanged but are still checked, as "maybe" and "yes" show.
  // Banner rotation ends at 15.
  expect_shapes(
      {
          {state("voxelmoor:ladder", {{"facing", "north"}, {"waterlogged", "false"}}),
           sixteenths({{0, 0, 13, 16, 16, 16}})},
          {state("voxelmoor:ladder", {{"facing", "east"}, {"waterlogged", "false"}}),
           sixteenths({{0, 0, 0, 3, 16, 16}})},
          {state("voxelmoor:ladder", {{"facing", "up"}, {"waterlogged", "false"}}), kNone},
          {state("voxelmoor:ladder", {{"facing", "north"}, {"waterlogged", "false"}, {"powered", "true"}}), kNone},
          {state("voxelmoor:candle", {{"candles", "1"}, {"lit", "true"}, {"waterlogged", "false"}}),
           sixteenths({{7, 0, 7, 9, 6, 9}})},
          {state("voxelmoor:red_candle", {{"candles", "2"}, {"lit", "false"}, {"waterlogged", "false"}}),
           sixteenths({{5, 0, 6, 11, 6, 9}})},
          {state("voxelmoor:candle", {{"candles", "3"}, {"lit", "false"}, {"waterlogged", "false"}}),
           sixteenths({{5, 0, 6, 10, 6, 11}})},
          {state("voxelmoor:candle", {{"candles", "4"}, {"lit", "false"}, {"waterlogged", "false"}}),
           sixteenths({{5, 0, 5, 11, 6, 10}})},
          {state("voxelmoor:candle", {{"candles", "5"}, {"lit", "false"}, {"waterlogged", "false"}}), kNone},
          {state("voxelmoor:iron_chain", {{"axis", "x"}, {"waterlogged", "false"}}),
           sixteenths({{0, 6.5f, 6.5f, 16, 9.5f, 9.5f}})},
          {state("voxelmoor:iron_chain", {{"axis", "z"}, {"waterlogged", "false"}}),
           sixteenths({{6.5f, 6.5f, 0, 9.5f, 9.5f, 16}})},
          {state("voxelmoor:iron_chain", {{"axis", "y"}}), kNone},
          {bottles("false"), sixteenths({{1, 0, 1, 15, 2, 15}, {7, 2, 7, 9, 14, 9}})},
          {bottles("yes"), kNone},
          {four_bottles, kNone},
          {state("voxelmoor:lantern", {{"hanging", "false"}, {"waterlogged", "false"}}),
           sixteenths({{5, 0, 5, 11, 7, 11}, {6, 7, 6, 10, 9, 10}})},
          {state("voxelmoor:soul_lantern", {{"hanging", "true"}, {"waterlogged", "false"}}),
           sixteenths({{5, 1, 5, 11, 8, 11}, {6, 8, 6, 10, 10, 10}})},
          {state("voxelmoor:campfire",
                 {{"facing", "north"}, {"lit", "true"}, {"signal_fire", "false"}, {"waterlogged", "false"}}),
           sixteenths({{0, 0, 0, 16, 7, 16}})},
          {state("voxelmoor:campfire",
                 {{"facing", "north"}, {"lit", "maybe"}, {"signal_fire", "false"}, {"waterlogged", "false"}}),
           kNone},
          {state("voxelmoor:red_wall_banner", {{"facing", "east"}}), kEmpty},
          {state("voxelmoor:red_banner", {{"rotation", "15"}}), kEmpty},
          {state("voxelmoor:red_banner", {{"rotation", "16"}}), kNone},
          {state("voxelmoor:oak_button", {{"face", "wall"}, {"facing", "north"}, {"powered", "true"}}), kEmpty},
          {state("voxelmoor:oak_button", {{"face", "side"}, {"facing", "north"}, {"powered", "true"}}), kNone},
          {state("voxelmoor:lever", {{"face", "floor"}, {"facing", "east"}, {"powered", "false"}}), kEmpty},
      },
      shape_of);
}

// Covers shapes made of many boxes, where a reordered or differently split list fails even if it
// covers the same volume.
TEST(CollisionShape, AnvilsAndCauldronsKeepTheirBoxOrder) {
  // The anvil for a west facing, longest along x. The first three boxes are the foot, a thin step
  // and the core. The last four form the top from y 10 to 16 as a ring around the core, which
  // spans x 4 to 12 and z 6 to 10, so that no box overlaps another.
  const CollisionShape anvil_a = sixteenths({{2, 0, 2, 14, 4, 14},
                                             {3, 4, 4, 13, 5, 12},
                                             {4, 5, 6, 12, 16, 10},
                                             {0, 10, 3, 4, 16, 13},
                                             {4, 10, 3, 16, 16, 6},
                                             {4, 10, 10, 16, 16, 13},
                                             {12, 10, 6, 16, 16, 10}});
  // The same volume with x and z exchanged, for a south facing. The ring is not an exchanged copy
  // box by box: its first piece takes the whole z run from 0 to 16, where the other list starts
  // with a piece from z 3 to 13. Derive it from the volume, not by swapping numbers in each row.
  const CollisionShape anvil_b = sixteenths({{2, 0, 2, 14, 4, 14},
                                             {4, 4, 3, 12, 5, 13},
                                             {6, 5, 4, 10, 16, 12},
                                             {3, 10, 0, 6, 16, 16},
                                             {6, 10, 0, 13, 16, 4},
                                             {6, 10, 12, 13, 16, 16},
                                             {10, 10, 4, 13, 16, 12}});
  // The facing alone picks the list, and the damaged anvil uses the same boxes as an intact one.
  // An anvil cannot face up, so that row is refused.
  expect_shapes(
      {
          {state("voxelmoor:anvil", {{"facing", "west"}}), anvil_a},
          {state("voxelmoor:damaged_anvil", {{"facing", "south"}}), anvil_b},
          {state("voxelmoor:chipped_anvil", {{"facing", "up"}}), kNone},
          {state("voxelmoor:cauldron"), collision::cauldron_shape()},
      },
      shape_of);

  // The cauldron's walls are split into pieces that never overlap.
  const CollisionShape cauldron = collision::cauldron_shape();
  // An ASSERT, so a wrong count ends the test here before the pairs are compared. With 15 boxes
  // the loops below visit 15 * 14 / 2 = 105 pairs.
  ASSERT_EQ(cauldron.size(), 15u);
  for (std::size_t i = 0; i < cauldron.size(); ++i) {
    for (std::size_t j = i + 1; j < cauldron.size(); ++j) {
      const ShapeBox& a = cauldron[i];
      const ShapeBox& b = cauldron[j];
      // Two boxes overlap when their ranges cross on all three axes. The strict comparisons let
      // neighbours share a face: ranges 0 to 2 and 2 to 4 do not overlap.
      const bool overlap = a.min_x < b.max_x && b.min_x < a.max_x && a.min_y < b.max_y && b.min_y < a.max_y &&
                           a.min_z < b.max_z && b.min_z < a.max_z;
      EXPECT_FALSE(overlap) << i << " overlaps " << j;
    }
  }
}

// A single chest is inset by 1 on all four sides. A half drops the inset on the side where its
// partner stands, so the two halves meet without a gap.
TEST(CollisionShape, ChestHalvesReachTowardTheirPartner) {
  // Holds just the two properties that decide the box; the loop below adds the waterlogged value
  // that a chest also needs.
  struct ChestCase {
    const char* facing;
    const char* type;
    Sixteenths box;
  };
  // Seen from above, a left half reaches toward the side clockwise from its facing, and a right
  // half toward the counterclockwise one. Facing north, left extends to x 16 in the east and right
  // to x 0 in the west. Facing west, left extends to z 0 in the north and right to z 16 in the
  // south.
  const ChestCase cases[] = {
      {"north", "single", {1, 0, 1, 15, 14, 15}}, {"north", "left", {1, 0, 1, 16, 14, 15}},
      {"north", "right", {0, 0, 1, 15, 14, 15}},  {"south", "left", {0, 0, 1, 15, 14, 15}},
      {"south", "right", {1, 0, 1, 16, 14, 15}},  {"west", "left", {1, 0, 0, 15, 14, 15}},
      {"west", "right", {1, 0, 1, 15, 14, 16}},   {"east", "left", {1, 0, 1, 15, 14, 16}},
      {"east", "right", {1, 0, 0, 15, 14, 15}},
  };
  std::vector<ShapeCase> table;
  for (const auto& c : cases) {
    // Uses the trapped chest, while the refused rows below use the plain one, so both ids are
    // exercised.
    table.push_back(
        {state("voxelmoor:trapped_chest", {{"facing", c.facing}, {"type", c.type}, {"waterlogged", "false"}}),
         sixteenths({c.box})});
  }
  // "double" is a valid type for a slab but not for a chest, where the two halves are separate
  // blocks.
  table.push_back(
      {state("voxelmoor:chest", {{"facing", "north"}, {"type", "double"}, {"waterlogged", "false"}}), kNone});
  // Here the waterlogged property is missing, which refuses the state although it would not affect
  // the box.
  table.push_back({state("voxelmoor:chest", {{"facing", "north"}, {"type", "left"}}), kNone});
  expect_shapes(table, shape_of);
}

// Covers blocks made from halves: slabs by type, stairs by facing, half and shape, and beds by
// part.
TEST(CollisionShape, SlabsStairsAndBeds) {
  // Slabs and stairs may omit waterlogged, but a slab needs its type. Stairs are the merged union
  // of slab and step, so the top outer_left stair has no box for its slab: the north-west quarter
  // runs from y 0 to 16 and the remaining slab is split around it. The legs of a red bed stand at
  // the outer end, so a head facing north has them at z 0 to 3 and a foot at z 13 to 16. A straw
  // bed has no occupied property, and its foot needs no facing.
  expect_shapes(
      {
          {state("voxelmoor:oak_slab", {{"type", "top"}, {"waterlogged", "true"}}),
           sixteenths({{0, 8, 0, 16, 16, 16}})},
          {state("voxelmoor:oak_slab", {{"type", "bottom"}}), sixteenths({{0, 0, 0, 16, 8, 16}})},
          {state("voxelmoor:oak_slab", {{"type", "double"}}), kCollisionShapeFull},
          {state("voxelmoor:oak_slab", {{"waterlogged", "true"}}), kNone},
          {state("voxelmoor:stone_stairs", {{"facing", "east"}, {"half", "bottom"}, {"shape", "straight"}}),
           sixteenths({{0, 0, 0, 16, 8, 16}, {8, 8, 0, 16, 16, 16}})},
          {state("voxelmoor:stone_stairs", {{"facing", "north"}, {"half", "top"}, {"shape", "outer_left"}}),
           sixteenths({{0, 0, 0, 8, 16, 8}, {0, 8, 8, 16, 16, 16}, {8, 8, 0, 16, 16, 8}})},
          {state("voxelmoor:stone_stairs", {{"facing", "south"}, {"half", "bottom"}, {"shape", "inner_right"}}),
           sixteenths({{0, 0, 0, 16, 8, 16}, {0, 8, 0, 8, 16, 16}, {8, 8, 8, 16, 16, 16}})},
          {state("voxelmoor:stone_stairs", {{"facing", "east"}, {"half", "bottom"}, {"shape", "curved"}}), kNone},
          {state("voxelmoor:red_bed", {{"facing", "north"}, {"occupied", "false"}, {"part", "head"}}),
           sixteenths({{0, 3, 0, 16, 9, 16}, {0, 0, 0, 3, 3, 3}, {13, 0, 0, 16, 3, 3}})},
          {state("voxelmoor:red_bed", {{"facing", "north"}, {"occupied", "false"}, {"part", "foot"}}),
           sixteenths({{0, 3, 0, 16, 9, 16}, {0, 0, 13, 3, 3, 16}, {13, 0, 13, 16, 3, 16}})},
          {state("voxelmoor:red_bed", {{"facing", "north"}, {"part", "head"}}), kNone},
          {state("voxelmoor:straw_bed", {{"facing", "west"}, {"part", "head"}}),
           sixteenths({{0, 0, 0, 16, 4, 16}, {0, 4, 0, 8, 5, 16}})},
          {state("voxelmoor:straw_bed", {{"part", "foot"}}), sixteenths({{0, 0, 0, 16, 4, 16}})},
          {state("voxelmoor:straw_bed", {{"facing", "up"}, {"part", "head"}}), kNone},
      },
      shape_of);
}

// Covers thin and connecting blocks. Fences, closed gates and walls are 24 sixteenths high, taller
// than their own block, while doors and panes stop at 16.
TEST(CollisionShape, DoorsGatesFencesWallsAndPanes) {
  // Fixes the half to "lower" and leaves open the three properties that decide where the door leaf
  // stands.
  auto door = [](const char* facing, const char* open, const char* hinge) {
    return state("voxelmoor:iron_door",
                 {{"facing", facing}, {"half", "lower"}, {"hinge", hinge}, {"open", open}, {"powered", "false"}});
  };
  // Sets all four gate properties, since a gate without its powered value is refused.
  auto gate = [](const char* facing, const char* open) {
    return state("voxelmoor:oak_fence_gate",
                 {{"facing", facing}, {"in_wall", "false"}, {"open", open}, {"powered", "false"}});
  };
  // Fences and panes take the same five properties, so one helper serves both. South and west stay
  // "false", which limits the arms to north and east.
  auto sides = [](const char* name, const char* north, const char* east) {
    return state(name,
                 {{"north", north}, {"east", east}, {"south", "false"}, {"west", "false"}, {"waterlogged", "false"}});
  };
  // A closed door stands opposite its facing, so north gives z 13 to 16. Opening turns it to the
  // hinge side: facing north with a right hinge gives x 13 to 16, in the east. An open gate is
  // empty, not unknown, and so is a wall with neither post nor arms. Arms merge with the centre: a
  // fence post at 6 to 10 with a north arm is one box from z 0 to 10. A wall post is wider than
  // its arms, 4 to 12 against 5 to 11, so there the arm stays separate.
  expect_shapes(
      {
          {door("north", "false", "left"), sixteenths({{0, 0, 13, 16, 16, 16}})},
          {door("north", "true", "right"), sixteenths({{13, 0, 0, 16, 16, 16}})},
          {door("west", "true", "left"), sixteenths({{0, 0, 13, 16, 16, 16}})},
          {door("east", "true", "right"), sixteenths({{0, 0, 13, 16, 16, 16}})},
          {state("voxelmoor:oak_door",
                 {{"facing", "north"}, {"half", "bottom"}, {"hinge", "left"}, {"open", "true"}, {"powered", "false"}}),
           kNone},
          {state("voxelmoor:gold_door",
                 {{"facing", "north"}, {"half", "lower"}, {"hinge", "left"}, {"open", "true"}, {"powered", "false"}}),
           kNone},
          {state("voxelmoor:poplar_trapdoor", kTrapdoorOpenNorth), sixteenths({{0, 0, 13, 16, 16, 16}})},
          {state("voxelmoor:waxed_copper_trapdoor", {{"facing", "east"},
                                                     {"half", "top"},
                                                     {"open", "false"},
                                                     {"powered", "false"},
                                                     {"waterlogged", "false"}}),
           sixteenths({{0, 13, 0, 16, 16, 16}})},
          {state("voxelmoor:waxed_iron_trapdoor", kTrapdoorOpenNorth), kNone},
          {gate("north", "false"), sixteenths({{0, 0, 6, 16, 24, 10}})},
          {gate("east", "false"), sixteenths({{6, 0, 0, 10, 24, 16}})},
          {gate("east", "true"), kEmpty},
          {state("voxelmoor:oak_fence_gate", {{"facing", "north"}, {"in_wall", "false"}, {"open", "false"}}), kNone},
          {state("voxelmoor:stone_fence_gate",
                 {{"facing", "north"}, {"in_wall", "false"}, {"open", "false"}, {"powered", "false"}}),
           kNone},
          {sides("voxelmoor:oak_fence", "true", "false"), sixteenths({{6, 0, 0, 10, 24, 10}})},
          {sides("voxelmoor:oak_fence", "false", "false"), sixteenths({{6, 0, 6, 10, 24, 10}})},
          {state("voxelmoor:oak_fence", {{"north", "true"}}), kNone},
          {sides("voxelmoor:glass_pane", "true", "false"), sixteenths({{7, 0, 0, 9, 16, 9}})},
          {sides("voxelmoor:iron_bars", "true", "true"), sixteenths({{7, 0, 0, 9, 16, 9}, {9, 0, 7, 16, 16, 9}})},
          {sides("voxelmoor:white_stained_glass_pane", "false", "true"), sixteenths({{7, 0, 7, 16, 16, 9}})},
          {state("voxelmoor:granite_wall", {{"up", "false"},
                                            {"north", "none"},
                                            {"east", "low"},
                                            {"south", "none"},
                                            {"west", "none"},
                                            {"waterlogged", "false"}}),
           sixteenths({{5, 0, 5, 16, 24, 11}})},
          {state("voxelmoor:granite_wall", {{"up", "true"},
                                            {"north", "tall"},
                                            {"east", "none"},
                                            {"south", "none"},
                                            {"west", "none"},
                                            {"waterlogged", "false"}}),
           sixteenths({{4, 0, 4, 12, 24, 12}, {5, 0, 0, 11, 24, 4}})},
          {state("voxelmoor:granite_wall", {{"up", "false"},
                                            {"north", "none"},
                                            {"east", "none"},
                                            {"south", "none"},
                                            {"west", "none"},
                                            {"waterlogged", "false"}}),
           kEmpty},
          // Any other "_wall" is settled by the wall rule and never reaches the full-block suffixes.
          {state("voxelmoor:oak_planks_wall"), kNone},
      },
      shape_of);
}

}  // namespace
}  // namespace loam
