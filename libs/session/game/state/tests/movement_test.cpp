/*
 * Checks how a box moves against block shapes, which block then holds it up and how shapes are
 * compiled into grids. The collision code asks a BlockShapeSource for the shapes, and the tests
 * build one from a demo block world, from the chunks of a saved game or from a plain function. A
 * player's position is the middle of the feet, and the box is built around it.
 */
#include "session/entities/movement.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>
#include <vector>

#include "session/game/state/loaded_game.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;

// Half the player's width, widened from float on purpose: it differs from the double 0.3 by about
// 1e-8, which the 1e-12 tolerances below would notice.
const double kHalf = static_cast<double>(0.3f);

// A 9x9 floor of one kind at y 0, so a full block's top is at y 1.
BlockWorld demo_floor(BlockKind kind = BlockKind::of(BlockKind::kStone)) {
  BlockWorld world;
  for (int x = -4; x <= 4; ++x) {
    for (int z = -4; z <= 4; ++z) world.set_block({x, 0, z}, kind);
  }
  return world;
}

// The feet already touch the top at y 1, so the whole fall of 0.0784 is cut away. Touching counts
// as free for the box and as support for the feet, but a gap of 0.01 is enough to lose the
// support.
TEST(MoveBoxAgainstBlocks, StandingOnAFullBlockClipsTheFallAndFindsSupport) {
  const BlockWorld world = demo_floor();
  const BlockShapeSource source = movement::demo_shape_source(world);
  const DVec3 at{0.5, 1.0, 0.5};
  const DVec3 made = movement::move_box_against_blocks(at, 1.8f, {0.0, -0.0784, 0.0}, true, source);
  EXPECT_EQ(made, (DVec3{0.0, 0.0, 0.0}));
  EXPECT_TRUE(movement::box_is_free(movement::player_box(at, 1.8f), source)) << "touching faces do not overlap";
  EXPECT_TRUE(movement::player_box_fits(at, 1.8f, source));
  EXPECT_EQ(movement::find_supporting_block(at, kHalf, {0, 0, 0}, source), (SupportingBlock{true, {0, 0, 0}}));
  EXPECT_FALSE(movement::find_supporting_block({0.5, 1.01, 0.5}, kHalf, {0, 0, 0}, source).found);
}

// Both blocks are 15/16 high: a fall of 1 from y 1.5 is cut to 0.5625 and ends at 0.9375.
TEST(MoveBoxAgainstBlocks, DemoFarmlandAndPathsHoldTheFeetAtTheirTop) {
  for (const std::uint8_t kind : {BlockKind::kFarmland, BlockKind::kDirtPath}) {
    const BlockWorld world = demo_floor(BlockKind::of(kind));
    const BlockShapeSource source = movement::demo_shape_source(world);
    const DVec3 made = movement::move_box_against_blocks({0.5, 1.5, 0.5}, 1.8f, {0.0, -1.0, 0.0}, false, source);
    EXPECT_DOUBLE_EQ(1.5 + made[1], 0.9375) << int(kind);
    // The partial shape is shrunk by the slack: a box sinking 5e-8 into it is still free.
    EXPECT_TRUE(movement::box_is_free(movement::player_box({0.5, 0.9375 - 5e-8, 0.5}, 1.8f), source));
  }
  const BlockWorld stone = demo_floor();
  EXPECT_FALSE(
      movement::box_is_free(movement::player_box({0.5, 1.0 - 5e-8, 0.5}, 1.8f), movement::demo_shape_source(stone)))
      << "a lone unit cube has no slack";
}

// The box's east side starts at 0.8 and the wall at x 1, so about 0.2 of the 0.5 is made. The box
// is on the ground and may step, but the wall is a full block high, so it does not rise.
TEST(MoveBoxAgainstBlocks, WallsStopAndStepUpNeedsTheGround) {
  BlockWorld world = demo_floor();
  world.set_block({1, 1, 0}, BlockKind::of(BlockKind::kStone));
  const BlockShapeSource source = movement::demo_shape_source(world);
  const DVec3 made = movement::move_box_against_blocks({0.5, 1.0, 0.5}, 1.8f, {0.5, 0.0, 0.0}, true, source);
  EXPECT_NEAR(made[0], 1.0 - 0.5 - kHalf, 1e-12) << "a full block is higher than the step";
  EXPECT_EQ(made[1], 0.0);
}

// Distance is measured to the centres of the blocks, and a tie is settled by z before x. At (1, 1,
// 1) four centres are equally far, so z 1 and then x 1 win. At x 0.9 the centre at 0.5 is 0.4 away
// and the one at 1.5 is 0.6 away, so there is no tie to settle.
TEST(FindSupportingBlock, TiesGoToTheGreaterZThenX) {
  const BlockWorld world = demo_floor();
  const BlockShapeSource source = movement::demo_shape_source(world);
  // On the corner of four blocks every centre is equally far.
  EXPECT_EQ(movement::find_supporting_block({1.0, 1.0, 1.0}, kHalf, {0, 0, 0}, source),
            (SupportingBlock{true, {1, 0, 1}}));
  // On the line between two blocks along x, at equal z.
  EXPECT_EQ(movement::find_supporting_block({1.0, 1.0, 0.5}, kHalf, {0, 0, 0}, source),
            (SupportingBlock{true, {1, 0, 0}}));
  // Nearer wins over the tie rule.
  EXPECT_EQ(movement::find_supporting_block({0.9, 1.0, 0.5}, kHalf, {0, 0, 0}, source),
            (SupportingBlock{true, {0, 0, 0}}));
}

// The box's west side is at 1.05 and the block ends at 1, so nothing lies directly below. Taking
// back the move of 0.1 puts that side at 0.95, over the block again. When the flag says that the
// last search found nothing, this second look is left out and the box has no support.
TEST(FindSupportAfterMove, SearchesBackAlongTheMoveUnlessTheLastSearchFoundNothing) {
  BlockWorld world;
  world.set_block({0, 0, 0}, BlockKind::of(BlockKind::kStone));
  const BlockShapeSource source = movement::demo_shape_source(world);
  // The box has just left the block's east edge by 0.05.
  const DVec3 at{1.0 + kHalf + 0.05, 1.0, 0.5};
  const DVec3 moved{0.1, 0.0, 0.0};
  EXPECT_FALSE(movement::find_supporting_block(at, kHalf, {0, 0, 0}, source).found);
  EXPECT_EQ(movement::find_support_after_move(at, kHalf, moved, false, source), (SupportingBlock{true, {0, 0, 0}}));
  EXPECT_FALSE(movement::find_support_after_move(at, kHalf, moved, true, source).found);
}

// A cell in a chunk that is absent or not yet full answers with one whole cube, so a player is
// held at the border of the finished land instead of walking or falling into it.
TEST(SavedShapeSource, UnloadedAndUnfinishedChunksAreWallsAtEveryHeight) {
  BlockGameFixture fx([](testing::WorldFixture& w) {
    w.set_status(ChunkPos{1, 0}, std::string("voxelmoor:features"));
  });
  const MovementQueryContext context = movement_query_context(BlockReads(fx.game()));
  const BlockShapeSource source = movement::saved_shape_source(context);
  // Chunk x 1 is not full: walking east from x 15.5 stops at its border.
  const DVec3 made = movement::move_box_against_blocks({15.5, 32.0, 8.5}, 1.8f, {1.0, 0.0, 0.0}, true, source);
  EXPECT_NEAR(made[0], 16.0 - 15.5 - kHalf, 1e-12);
  // Chunk x 2 is absent, below and above the build height alike.
  for (const std::int32_t y : {-10, 32, 100}) {
    // x 40 lies in chunk x 2, which spans 32 to 47.
    EXPECT_EQ(collision_boxes_at(context, {40, y, 0}).size(), 1u);
    EXPECT_FALSE(movement::box_is_free(movement::player_box({40.5, y + 0.1, 0.5}, 1.8f), source)) << y;
  }
  // A coordinate that overflows with the origin is a cube too.
  MovementQueryContext far = context;
  // 2147483647 + 1 does not fit a 32-bit coordinate; a wrapped sum would ask about a cell at the
  // far end of the world.
  far.base = IVec3{2147483647, 0, 0};
  EXPECT_EQ(collision_boxes_at(far, {1, 40, 0}).size(), 1u);
}

// In a full chunk the cells outside the build height are empty, unlike those of an absent chunk,
// so both falls of 3 are made in full.
TEST(SavedShapeSource, FullChunksAreOpenAboveAndBelowTheBuildHeight) {
  BlockGameFixture fx;
  const MovementQueryContext context = movement_query_context(BlockReads(fx.game()));
  const BlockShapeSource source = movement::saved_shape_source(context);
  EXPECT_TRUE(collision_boxes_at(context, {0, 64, 0}).empty());
  EXPECT_TRUE(collision_boxes_at(context, {0, -1, 0}).empty());
  const DVec3 above = movement::move_box_against_blocks({0.5, 70.0, 0.5}, 1.8f, {0.0, -3.0, 0.0}, false, source);
  EXPECT_EQ(above[1], -3.0);
  const DVec3 below = movement::move_box_against_blocks({0.5, -5.0, 0.5}, 1.8f, {0.0, -3.0, 0.0}, false, source);
  EXPECT_EQ(below[1], -3.0);
  // The stone floor holds, seen through the origin.
  MovementQueryContext shifted = context;
  // The base is added to a cell to get its world position. Local y 23 is world y 33, one above the
  // floor's top at 32, so only 1 of the fall of 3 is made.
  shifted.base = IVec3{0, 10, 0};
  EXPECT_EQ(movement::move_box_against_blocks({0.5, 23.0, 0.5}, 1.8f, {0.0, -3.0, 0.0}, false,
                                              movement::saved_shape_source(shifted))[1],
            -1.0);
}

// A fence post and a wall are 1.5 high, so feet on top of one are at y 33.5. Rounding down from
// just under them would name the empty cell at y 33; the block that was found as support has to be
// used to get y 32.
TEST(OnBlockPos, FencesCountThemselvesOnlyForTheOnBlockPosition) {
  BlockGameFixture fx([](testing::WorldFixture& w) {
    w.set(
        {0, 32, 0},
        block(
            "voxelmoor:oak_fence",
            {{"east", "false"}, {"north", "false"}, {"south", "false"}, {"west", "false"}, {"waterlogged", "false"}}));
    w.set({4, 32, 0}, block("voxelmoor:cobblestone_wall", {{"east", "none"},
                                                           {"north", "none"},
                                                           {"south", "none"},
                                                           {"west", "none"},
                                                           {"up", "true"},
                                                           {"waterlogged", "false"}}));
  });
  LoadedGame& game = fx.game();
  const MovementQueryContext context = movement_query_context(BlockReads(game));
  const BlockShapeSource source = movement::saved_shape_source(context);
  // On top of the fence post, 1.5 above its base.
  const DVec3 on_fence{0.5, 33.5, 0.5};
  const SupportingBlock fence = movement::find_supporting_block(on_fence, kHalf, {0, 0, 0}, source);
  ASSERT_EQ(fence, (SupportingBlock{true, {0, 32, 0}}));
  EXPECT_EQ(movement::on_block_pos(context, on_fence, fence), (IVec3{0, 32, 0}));
  EXPECT_EQ(movement::supporting_block_pos(context, on_fence, fence), (IVec3{0, 32, 0}));

  const DVec3 on_wall{4.5, 33.5, 0.5};
  const SupportingBlock wall = movement::find_supporting_block(on_wall, kHalf, {0, 0, 0}, source);
  ASSERT_EQ(wall, (SupportingBlock{true, {4, 32, 0}}));
  EXPECT_EQ(movement::supporting_block_pos(context, on_wall, wall), (IVec3{4, 32, 0}));

  // Plain ground and no support at all.
  EXPECT_EQ(movement::on_block_pos(context, {8.5, 32.0, 0.5}, SupportingBlock{true, {8, 31, 0}}), (IVec3{8, 31, 0}));
  // With no support the position is taken from a point a little below the feet: 32.1 gives y 31.
  // Coordinates round down, not towards zero, so z -0.5 gives -1.
  EXPECT_EQ(movement::on_block_pos(context, {8.5, 32.1, -0.5}, SupportingBlock{}), (IVec3{8, 31, -1}));
  EXPECT_EQ(movement::supporting_block_pos(context, {8.5, 32.1, 0.5}, SupportingBlock{}), (IVec3{8, 31, 0}));
  // The demo form also goes by the support it is given, even when that is not under the feet: they
  // are over x 8, z 0, and the answer is x 7, z 2.
  EXPECT_EQ(movement::demo_on_block_pos({8.5, 32.0, 0.5}, SupportingBlock{true, {7, 31, 2}}), (IVec3{7, 31, 2}));
}

// A negative part of the motion moves the low side and a positive part the high side: x goes down
// to -0.5, the top rises from 1 to 3, and z stays as it is.
TEST(ExpandBoxByMotion, GrowsOnTheSideOfTheMotion) {
  const Aabb box{{0, 0, 0}, {1, 1, 1}};
  EXPECT_EQ(movement::expand_box_by_motion(box, {-0.5, 2.0, 0.0}), (Aabb{{-0.5, 0, 0}, {1, 3, 1}}));
}

// compile_lone_box_into must give the same grid as compile_block_shape does for a single box,
// while writing into a grid that exists already. Each field is compared, as collision reads them
// together.
TEST(CompileLoneBoxInto, GivesTheCompiledGridInPlace) {
  // Boxes of every kind one block may have: whole, partial, flat, inverted, beyond the cell.
  const ShapeBox boxes[] = {movement::kUnitCube,       movement::kPathBox,
                            {0, 0, 0, 1, 0.5f, 1},     {0.3125f, 0, 0.3125f, 0.6875f, 1.5f, 0.6875f},
                            {0, 0, 0, 1, 0, 1},        {0.2f, 0.7f, 0.1f, 0.1f, 0.3f, 0.9f},
                            {1e-7f, 0, 0, 1e-7f, 1, 1}};
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // At the ends of the 32-bit range, cell + 1 overflows if it is worked out in integers. At
  // 30000000 floats are 2 apart, so a plane at half a block survives only in double.
  const IVec3 cells[] = {
      {0, 0, 0}, {-7, 63, 12}, {kMax, kMax, kMax}, {-kMax - 1, -kMax - 1, -kMax - 1}, {30000000, -64, -30000000}};
  // The grid starts out holding a bigger shape, as a reused one does.
  ShapeGrid grid = movement::compile_boxes({{{0, 0, 0}, {1, 1, 1}}, {{0.25, 1, 0}, {0.5, 1.5, 0.75}}});
  // One grid goes through all 35 pairs of cell and box, so a plane or cell left over from the
  // shape before would show.
  for (const IVec3& cell : cells) {
    for (const ShapeBox& box : boxes) {
      const ShapeGrid expected = movement::compile_block_shape(cell, std::span(&box, 1));
      movement::compile_lone_box_into(grid, cell, box);
      EXPECT_EQ(grid.boxes, expected.boxes);
      EXPECT_EQ(grid.x_planes, expected.x_planes);
      EXPECT_EQ(grid.y_planes, expected.y_planes);
      EXPECT_EQ(grid.z_planes, expected.z_planes);
      EXPECT_EQ(grid.cells, expected.cells);
      EXPECT_EQ(std::tuple(grid.nx, grid.ny, grid.nz), std::tuple(expected.nx, expected.ny, expected.nz));
    }
  }
}

// Holds the move through a shape source against a plain reference: compile the grid of each cell
// the move can reach, then collide with all of them. The results must be equal to the last bit, so
// a shortcut that skips or reorders cells may not change a move. The step height is 0, so being on
// the ground must make no difference to the way this is worked out.
TEST(MoveBoxAgainstBlocks, WithoutAStepTheMoveIsTheCollisionOfEveryCellsGrid) {
  // Cells of every kind of shape, tall, flat, inverted and beyond the cell among them, in a pattern
  // that puts each next to the others.
  const ShapeBox lone[] = {movement::kUnitCube,
                           movement::kPathBox,
                           {0, 0, 0, 1, 0.5f, 1},
                           {0.3125f, 0, 0.3125f, 0.6875f, 1.5f, 0.6875f},
                           {0, 0, 0, 1, 0, 1},
                           {0.2f, 0.7f, 0.1f, 0.1f, 0.3f, 0.9f},
                           {-0.5f, 0.25f, 0, 0.25f, 0.75f, 1.25f}};
  const ShapeBox pair[] = {{0, 0, 0, 1, 0.5f, 1}, {0, 0.5f, 0, 0.5f, 1, 1}};
  const auto boxes = [&](const IVec3& c) -> std::span<const ShapeBox> {
    // Picks a shape from the cell alone, so both sides of the comparison see the same world. 0 to
    // 6 choose a lone box, up to y 2 only, 7 the pair and 8 to 12 nothing: cell (1, 1, 0) gives 92
    // % 13 = 1, the path box. The cast to unsigned keeps the remainder from going negative for
    // cells below zero.
    const std::uint32_t h = static_cast<std::uint32_t>(c.x * 73 + c.y * 19 + c.z * 151) % 13;
    if (h < 7 && c.y <= 2) return std::span(&lone[h], 1);
    if (h == 7) return pair;
    return {};
  };
  const BlockShapeSource source = BlockShapeSource::of(boxes);
  const DVec3 motions[] = {{0, -0.03, 0}, {0.2, -0.5, -0.1}, {-0.7, 0.4, 0.3}, {0, 0, 0}, {1.3, -1.9, 0.8}};
  // Counts the moves that a shape changed; if nothing were ever hit, the comparison would hold
  // without proving anything.
  int clipped = 0;
  // The steps do not divide a block evenly, so the box meets the cells at many different offsets.
  for (double x = -2.0; x <= 2.0; x += 0.4375) {
    for (double y = 0.0; y <= 3.0; y += 0.3125) {
      for (double z = -2.0; z <= 2.0; z += 0.5625) {
        const Aabb box{{x - 0.125, y, z - 0.125}, {x + 0.125, y + 0.25, z + 0.125}};
        for (const DVec3& d : motions) {
          // Both corner cells belong to the range, hence the <= in the loops.
          const auto [lo, hi] = movement::move_cells(box, d, 0.0f);
          std::vector<ShapeGrid> all;
          for (std::int32_t i = lo.x; i <= hi.x; ++i) {
            for (std::int32_t j = lo.y; j <= hi.y; ++j) {
              for (std::int32_t k = lo.z; k <= hi.z; ++k) {
                const std::span<const ShapeBox> b = boxes({i, j, k});
                if (!b.empty()) all.push_back(movement::compile_block_shape({i, j, k}, b));
              }
            }
          }
          for (const bool on_ground : {false, true}) {
            const DVec3 expected = movement::collide_with_step(box, d, on_ground, 0.0f, all);
            ASSERT_EQ(movement::move_box_against_blocks(box, d, on_ground, 0.0f, source), expected)
                << x << " " << y << " " << z << " moving " << d[0] << " " << d[1] << " " << d[2];
            clipped += expected != d;
          }
        }
      }
    }
  }
  EXPECT_GT(clipped, 100) << "the pattern clips many of the moves";
}

}  // namespace
}  // namespace loam
