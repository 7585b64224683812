/*
 * Checks what an entity asks about fluids: what a block holds, which fluid a box stands in and how
 * it pushes, which fluid blocks a movement meets, and whether the chunks around a box are loaded.
 * Each test starts from the stone ground, places its blocks, then wraps the world in a view
 * fixture whose context the queries take. Only the chunk test changes the world after that, and it
 * then asks the view for its context again. Contact results are indexed by fluid kind, with water
 * at 0.
 */
#include "world/fluid_entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "testing/fluid_grid.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::FluidViewFixture;
using testing::WorldFixture;
using Kind = FluidState::Fluid;

const BlockState kSource = block("voxelmoor:water", {{"level", "0"}});
// The level runs against the amount in a fluid state: level 2 reads as amount 6 and level 4 as
// amount 4, while level 8 is falling water of amount 8.
BlockState water_level(int level) { return block("voxelmoor:water", {{"level", std::to_string(level)}}); }

// Stone up to y 0 and air above, in chunks x 0 and 1, z 0.
WorldFixture ground() {
  WorldFixture world(testing::WorldSpec{{0, 0}, {1, 0}});
  world.fill({0, -64, 0}, {31, 0, 15}, "voxelmoor:stone");
  return world;
}

// The box is 0.6 wide and stays 0.2 inside each side of the block, so what it touches comes from a
// single column.
Aabb column_box(double x, double z, double min_y, double max_y) {
  return {{x + 0.2, min_y, z + 0.2}, {x + 0.8, max_y, z + 0.8}};
}

TEST(FluidEntity, ViewsAndHeightsOfPositions) {
  WorldFixture world = ground();
  world.fill({5, 1, 5}, {5, 2, 5}, kSource).set({6, 1, 5}, water_level(4)).set({7, 1, 5}, "voxelmoor:lava");
  world.set_status({1, 0}, std::string("voxelmoor:features"));
  FluidViewFixture view(world);
  const FluidQueryContext& ctx = view.context();
  using V = FluidViewState::Kind;
  struct Case {
    IVec3 at;
    FluidViewState view;
    float water_height;
  };
  // Lava asked about as water gives height 0, as air and unloaded blocks do, but a solid block
  // gives -1, which tells a wall from a block that merely has no water.
  for (const Case& c : std::vector<Case>{
           {{5, 1, 5}, {V::Water, true, false, 8}, 1.0f},  // water above it
           {{5, 2, 5}, {V::Water, true, false, 8}, 8.0f / 9.0f},
           {{6, 1, 5}, {V::Water, false, false, 4}, 4.0f / 9.0f},
           {{7, 1, 5}, {V::Lava, true, false, 8}, 0.0f},
           {{5, 0, 5}, {V::Solid}, -1.0f},
           {{5, 3, 5}, {V::Passable}, 0.0f},
           {{5, 400, 5}, {V::Passable}, 0.0f},  // above the build height: air
           {{20, 1, 5}, {V::Unloaded}, 0.0f},   // chunk not full
           {{-1, 1, 5}, {V::Unloaded}, 0.0f},   // no chunk
       }) {
    EXPECT_EQ(fluid::fluid_view_state_at(ctx, c.at), c.view) << c.at.x << " " << c.at.y;
    EXPECT_EQ(fluid::fluid_height_at(ctx, c.at, Kind::Water), c.water_height) << c.at.x << " " << c.at.y;
  }
}

TEST(FluidEntity, HeightOfTheFluidABoxStandsIn) {
  WorldFixture world = ground();
  world.fill({5, 1, 5}, {5, 2, 5}, kSource).set({8, 1, 5}, water_level(4));
  FluidViewFixture view(world);
  const FluidQueryContext& ctx = view.context();

  // The lower block of a pool two sources deep counts whole, the upper one 8/9.
  const auto pool = fluid::box_contact(column_box(5, 5, 1, 2.8), 2.6, ctx);
  EXPECT_DOUBLE_EQ(pool[0].height, 1.0 + static_cast<double>(8.0f / 9.0f));
  EXPECT_EQ(pool[0].cell_count, 2u);
  EXPECT_EQ(pool[1].height, 0.0);

  // The feet are at y 1, so the height is the surface less 1, or 4/9. With the feet 0.001 above
  // the surface the contact ends, although the box still reaches into the block that holds the
  // water.
  const double surface = 1.0 + static_cast<double>(4.0f / 9.0f);
  const auto shallow = fluid::box_contact(column_box(8, 5, 1, 2.8), 2.6, ctx);
  EXPECT_DOUBLE_EQ(shallow[0].height, surface - 1.0);
  const auto above = fluid::box_contact(column_box(8, 5, surface + 0.001, 2.8), 2.6, ctx);
  EXPECT_EQ(above[0].height, 0.0);
  EXPECT_EQ(above[0].cell_count, 0u);
}

TEST(FluidEntity, CurrentsFlowTowardLowerFluidAndShallowContactScalesThem) {
  WorldFixture world = ground();
  world.set({5, 1, 5}, kSource).set({6, 1, 5}, water_level(2));
  FluidViewFixture view(world);
  const FluidQueryContext& ctx = view.context();
  // Only the east side has lower water, amount 6 against 8, and the other sides are air over
  // stone. The difference comes back as a unit vector.
  EXPECT_EQ(fluid::flow_at(ctx, {5, 1, 5}, {Kind::Water, true, false, 8}), (DVec3{1, 0, 0}));

  const double top = 1.0 + static_cast<double>(8.0f / 9.0f);
  // The feet are 0.2 below the surface, so the current of length 1 is scaled down to 0.2.
  const auto touching = fluid::box_contact(column_box(5, 5, top - 0.2, top + 1), top + 0.5, ctx);
  EXPECT_NEAR(touching[0].height, 0.2, 1e-9);
  EXPECT_NEAR(touching[0].flow[0], 0.2, 1e-9);
  EXPECT_EQ(touching[0].flow[1], 0.0);
  EXPECT_EQ(touching[0].cell_count, 1u);
}

TEST(FluidEntity, FallingFluidBesideAWallIsPulledDownButNotBesideIce) {
  // The wall adds 6 downward to the sideways unit pull, and the sum (-1, -6) is divided by its
  // length, the root of 1 + 36.
  const double length = std::sqrt(37.0);
  struct Case {
    std::string wall;
    DVec3 current;
  };
  for (const Case& c : std::vector<Case>{
           {"voxelmoor:stone", {-1 / length, -6 / length, 0}},
           {"voxelmoor:ice", {-1, 0, 0}},
           {"voxelmoor:air", {-1, 0, 0}},
       }) {
    WorldFixture world = ground();
    world.set({5, 2, 5}, water_level(8)).set({4, 2, 5}, water_level(2)).set({6, 2, 5}, c.wall);
    // The ground ends at y 0, so this layer puts stone right under the falling water and its
    // neighbours. The water to the west is then the one sideways pull.
    world.fill({3, 1, 3}, {7, 1, 7}, "voxelmoor:stone");
    FluidViewFixture view(world);
    const DVec3 current = fluid::flow_at(view.context(), {5, 2, 5}, {Kind::Water, false, true, 8});
    for (std::size_t a = 0; a < 3; ++a) EXPECT_NEAR(current[a], c.current[a], 1e-12) << c.wall << " axis " << a;
  }
}

TEST(FluidEntity, ASignStopsACurrentThoughItHasNoBoxes) {
  // Water over water beside the block pulls toward it; a sign there pulls nothing.
  struct Case {
    BlockState beside;
    DVec3 current;
  };
  const BlockState sign = block("voxelmoor:oak_sign", {{"rotation", "0"}, {"waterlogged", "false"}});
  for (const Case& c : std::vector<Case>{{block("voxelmoor:air"), {1, 0, 0}}, {sign, {0, 0, 0}}}) {
    WorldFixture world = ground();
    world.set({5, 1, 5}, water_level(2)).set({6, 1, 5}, c.beside).set({6, 0, 5}, kSource);
    FluidViewFixture view(world);
    // With an empty shape the sign offers no box to collide with, so a current of zero shows that
    // the block itself is what stops the pull.
    view.set_shape(sign, CollisionShape{});
    EXPECT_EQ(fluid::flow_at(view.context(), {5, 1, 5}, {Kind::Water, false, false, 6}), c.current) << c.beside.name;
  }
}

TEST(FluidEntity, EyesAtTheTopOfASourceUnderACeilingAreInTheFluid) {
  for (const bool ceiling : {true, false}) {
    WorldFixture world = ground();
    world.set({5, 1, 5}, kSource);
    if (ceiling) world.set({5, 2, 5}, "voxelmoor:stone");
    FluidViewFixture view(world);
    // Eyes at 2.0 are exactly on the top face of the source block, while its open surface is
    // lower, at 1 + 8/9. They count as in the water only when stone lies on top.
    const auto contact = fluid::box_contact(column_box(5, 5, 1, 1.9), 2.0, view.context());
    EXPECT_EQ(contact[0].eyes, ceiling);
    // Eyes beside the column never count.
    const Aabb wide{{4.2, 1, 5.2}, {5.6, 1.9, 5.8}};
    EXPECT_FALSE(fluid::box_contact(wide, 1.5, view.context())[0].eyes);
  }
}

TEST(FluidEntity, MovementWalkListsEachFluidBlockOnceInOrderOfContact) {
  WorldFixture world = ground();
  world.fill({5, 1, 5}, {5, 2, 5}, kSource).set({6, 1, 5}, "voxelmoor:lava");
  FluidViewFixture view(world);
  const FluidQueryContext& ctx = view.context();

  // The bottom of the box falls from 3.5 to 1.1. It passes y 3 after 0.5 and y 2 after 1.5, so the
  // upper water block comes first.
  const Aabb falling = column_box(5, 5, 3.5, 4.3);
  const auto dropped = fluid::touched_fluid_blocks(falling, {0, -2.4, 0}, {0, 0, 0}, ctx);
  ASSERT_TRUE(dropped);
  ASSERT_EQ(dropped->size(), 2u);
  EXPECT_EQ((*dropped)[0].position, (IVec3{5, 2, 5}));
  EXPECT_EQ((*dropped)[1].position, (IVec3{5, 1, 5}));
  EXPECT_LT((*dropped)[0].fraction, (*dropped)[1].fraction);
  EXPECT_EQ((*dropped)[0].axis, Axis::Y);

  // Down, then sideways into the lava: the water met on the way down is not listed again.
  const auto kinds = fluid::touched_fluids(falling, {1, -2.4, 0}, {1, 0, 0}, ctx);
  // There is one entry for each block, not for each kind: two water blocks give 0 twice, then the
  // lava gives 1.
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{0, 0, 1}));

  // Standing still inside the water lists it at once.
  const auto still = fluid::touched_fluid_blocks(column_box(5, 5, 1.1, 1.5), {0, 0, 0}, {0, 0, 0}, ctx);
  ASSERT_TRUE(still);
  EXPECT_EQ(*still, (std::vector<TouchedFluid>{{0.0, {5, 1, 5}, Axis::Y, FluidState::Fluid::Water}}));
}

TEST(FluidEntity, MovementWalkGivesNoneWhenItCannotBeMade) {
  WorldFixture world = ground();
  FluidViewFixture view(world);
  const FluidQueryContext& ctx = view.context();
  const Aabb box = column_box(5, 5, 1, 2);
  const double nan = std::nan("");
  // No value means the walk was refused. That differs from the empty list below, which means the
  // walk was made and met no fluid.
  EXPECT_FALSE(fluid::touched_fluids(box, {0, -5000, 0}, {0, 0, 0}, ctx));  // too many blocks
  EXPECT_FALSE(fluid::touched_fluids(box, {0, nan, 0}, {0, 0, 0}, ctx));    // not finite
  EXPECT_FALSE(fluid::touched_fluids(box, {0, 0, 0}, {nan, 0, 0}, ctx));
  EXPECT_EQ(fluid::touched_fluids(box, {0, 0, 0}, {0, 0, 0}, ctx), std::vector<std::uint8_t>{});  // only air
  EXPECT_FALSE(fluid::touched_fluids({{1, 1, 1}, {0, 2, 2}}, {0, 0, 0}, {0, 0, 0}, ctx));         // inverted
  EXPECT_FALSE(fluid::touched_fluids(column_box(30, 5, 1, 2), {3, 0, 0}, {1, 0, 0}, ctx));        // into x 32
  EXPECT_FALSE(fluid::touched_fluids(column_box(5, 5, 1, 2), {0, 3e9, 0}, {0, 0, 0}, ctx));       // past 32 bits
}

TEST(FluidEntity, ChunksAroundABoxIncludeTheNeighbouringBlocks) {
  WorldFixture world = ground();
  FluidViewFixture view(world);
  const FluidQueryContext& ctx = view.context();
  EXPECT_TRUE(fluid::chunks_loaded_around_box(ctx, column_box(5, 5, 1, 2)));
  // This box covers x 15 and 16 and so needs both chunks. The same box fails at the end, once
  // chunk (1, 0) is gone.
  EXPECT_TRUE(fluid::chunks_loaded_around_box(ctx, {{15.5, 1, 5.2}, {16.5, 2, 5.8}}));
  // Inside chunk (0, 0), but one block beside it lies in chunk (-1, 0) or (0, 1).
  EXPECT_FALSE(fluid::chunks_loaded_around_box(ctx, {{0.2, 1, 5.2}, {0.8, 2, 5.8}}));
  EXPECT_FALSE(fluid::chunks_loaded_around_box(ctx, {{5.2, 1, 14.2}, {5.8, 2, 15.5}}));
  // A box thinner than the tolerance covers no block.
  EXPECT_TRUE(fluid::chunks_loaded_around_box(ctx, {{-100.0, 1, 5.2}, {-100.0, 2, 5.8}}));
  world.set_status({1, 0}, std::nullopt);
  EXPECT_FALSE(fluid::chunks_loaded_around_box(view.context(), {{15.5, 1, 5.2}, {16.5, 2, 5.8}}));
}

}  // namespace
}  // namespace loam
