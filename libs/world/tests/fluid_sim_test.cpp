/*
 * Checks how fluids spread and how lava hardens. Most tests build a small FluidGrid and look at
 * the cells left once it is still, at the writes and schedule entries of one tick, or at what a
 * simulation function returns without a tick. Direct ticks go through tick(), which sets up the
 * grid for the run; longer runs place fluid and let the grid's own queue drive them. Lists of
 * writes are compared in order, so the order of spreading is checked too. The last test reads a
 * block world instead of a grid.
 */
#include "world/fluid_sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "testing/fluid_grid.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::FluidGrid;
using Form = FluidCell::Form;
using Kind = FluidState::Fluid;
using WriteKind = FluidWrite::Kind;

constexpr IVec3 kFluidSimNorth{0, 0, -1}, kFluidSimSouth{0, 0, 1}, kFluidSimWest{-1, 0, 0}, kFluidSimEast{1, 0, 0}, kFluidSimDown{0, -1, 0};

// Sources and falling fluid both have amount 8 and differ only in their flags, the second value
// for a source and the third for falling. The two helpers make plain flowing fluid, with neither
// flag set.
constexpr FluidState kFluidSimWaterSource{Kind::Water, true, false, 8};
constexpr FluidState kFluidSimLavaSource{Kind::Lava, true, false, 8};
constexpr FluidState water(std::uint8_t amount) { return {Kind::Water, false, false, amount}; }
constexpr FluidState lava(std::uint8_t amount) { return {Kind::Lava, false, false, amount}; }
constexpr FluidState kFallingWater{Kind::Water, false, true, 8};
constexpr FluidState kFallingLava{Kind::Lava, false, true, 8};

// A stone floor at y 0 under air, x and z from -10 to 10.
FluidGrid floor_grid(FluidEnv env = {}) {
  FluidGrid grid({-10, -1, -10}, {10, 4, 10}, FluidCell::empty(), FluidCell::blocked(), env);
  grid.fill({-10, -1, -10}, {10, 0, 10}, FluidCell::full());
  return grid;
}

// Only cells of the plain fluid form count. A waterlogged slab or fence gives no value here
// although it holds water, so tests of such blocks compare the whole cell instead.
std::optional<FluidState> fluid_at(FluidGrid& grid, IVec3 p) {
  const FluidCell cell = grid.cell_at(p);
  if (cell.form != Form::Fluid) return std::nullopt;
  return cell.fluid;
}

// Runs one tick directly, outside the grid's queue. The kind and the failure flag belong to a
// single run, so they are set here first; otherwise a second tick on the same grid would start
// with the values the previous one left.
FluidTickResult tick(FluidGrid& grid, IVec3 p, FluidState fluid) {
  grid.fluid_kind = fluid.fluid;
  grid.write_failed = false;
  return fluid_sim::tick_fluid_at(grid, p, fluid, grid.env);
}

FluidWrite set_fluid(IVec3 p, FluidState f) { return {WriteKind::SetFluid, p, f}; }

// Each step away from the source lowers the amount by the kind's drop-off. Water loses 1, giving 7
// down to 1, and lava with the default settings loses 2, giving 6, 4, 2. The third case changes
// the settings so that lava loses 1 as well and waits 10 instead of 30.
TEST(FluidSim, SourcesOnAFloorSpreadInRingsOfTheirDropOff) {
  struct Case {
    FluidState source;
    FluidEnv env;
    std::vector<std::uint8_t> rings;  // amounts at distance 1, 2, ...; nothing beyond
    std::uint64_t neighbour_delay;
  };
  for (const Case& c : std::vector<Case>{
           {kFluidSimWaterSource, {}, {7, 6, 5, 4, 3, 2, 1}, 5},
           {kFluidSimLavaSource, {}, {6, 4, 2}, 30},
           {kFluidSimLavaSource, {1, 0, 1}, {7, 6, 5, 4, 3, 2, 1}, 10},
       }) {
    FluidGrid grid = floor_grid(c.env);
    grid.place({0, 1, 0}, c.source);
    // The limit only stops a run that never settles, so the check that nothing is pending is what
    // proves that the rings below are final.
    grid.run_until_still(5000);
    ASSERT_EQ(grid.pending(), 0u);
    // The loop goes one step past the last ring and wants no fluid there. For water that is
    // distance 8, still inside a floor that reaches 10.
    for (std::size_t d = 1; d <= c.rings.size() + 1; ++d) {
      const auto i = static_cast<std::int32_t>(d);
      const std::optional<FluidState> want =
          d <= c.rings.size() ? std::optional(FluidState{c.source.fluid, false, false, c.rings[d - 1]}) : std::nullopt;
      for (const IVec3 p : {IVec3{i, 1, 0}, IVec3{-i, 1, 0}, IVec3{0, 1, i}, IVec3{0, 1, -i}})
        EXPECT_EQ(fluid_at(grid, p), want) << "distance " << d << " of kind " << static_cast<int>(c.source.fluid);
    }
    // The first neighbour is scheduled by the write that made it, with its kind's delay.
    bool seen = false;
    // The same block may be scheduled again when its own neighbours change, so only its first
    // entry is compared.
    for (const FluidGrid::Scheduled& s : grid.scheduled) {
      if (s.position == IVec3{0, 1, -1} && !seen) {
        EXPECT_EQ(s.delay, c.neighbour_delay);
        seen = true;
      }
    }
    EXPECT_TRUE(seen);
  }
}

// The gap has a source on each side. Over full stone or a bottom slab the water becomes a source
// itself; over a ladder it stays flowing at 8 - 1 = 7. Lava gets 8 - 2 = 6 even over stone.
TEST(FluidSim, TwoWaterSourcesFillTheGapOnlyOverASupport) {
  struct Case {
    FluidState source;
    FluidCell below_gap;
    std::optional<FluidState> gap;
  };
  for (const Case& c : std::vector<Case>{
           {kFluidSimWaterSource, FluidCell::full(), kFluidSimWaterSource},
           {kFluidSimLavaSource, FluidCell::full(), lava(6)},  // lava never makes sources
           {kFluidSimWaterSource, FluidCell::ladder(false, kFluidSimNorth), water(7)},
           {kFluidSimWaterSource, FluidCell::slab(false, false), kFluidSimWaterSource},
       }) {
    FluidGrid grid = floor_grid();
    grid.set({0, 0, 0}, c.below_gap);
    grid.place({-1, 1, 0}, c.source).place({1, 1, 0}, c.source);
    grid.run_until_still(5000);
    EXPECT_EQ(fluid_at(grid, {0, 1, 0}), c.gap) << static_cast<int>(c.below_gap.form);
  }
}

// Removing the floor block takes away the support, so two sources beside the gap are not enough to
// make a third. The flowing water that arrives instead falls into the hole.
TEST(FluidSim, AGapOverAirGetsFlowingWater) {
  FluidGrid grid = floor_grid();
  grid.set({0, 0, 0}, FluidCell::empty());
  grid.place({-1, 1, 0}, kFluidSimWaterSource).place({1, 1, 0}, kFluidSimWaterSource);
  grid.run_until_still(5000);
  EXPECT_EQ(fluid_at(grid, {0, 1, 0}), water(7));
  EXPECT_EQ(fluid_at(grid, {0, 0, 0}), kFallingWater);
}

// A tick only acts when the cell still holds the fluid it was scheduled for, which is why the
// first call, made on air, is a mismatch. After that, a source over air writes the falling water
// below it and nothing at its sides.
TEST(FluidSim, WaterAboveAirFallsAndSpreadsOnlyWithThreeSourcesBeside) {
  FluidGrid grid = floor_grid();
  EXPECT_EQ(tick(grid, {0, 2, 0}, kFluidSimWaterSource), FluidTickResult::Mismatch);  // nothing there yet
  grid.set({0, 2, 0}, FluidCell::of_fluid(kFluidSimWaterSource));
  EXPECT_EQ(tick(grid, {0, 2, 0}, kFluidSimWaterSource), FluidTickResult::Done);
  EXPECT_EQ(grid.writes, (std::vector<FluidWrite>{set_fluid({0, 1, 0}, kFallingWater)}));

  FluidGrid ringed = floor_grid();
  ringed.set({0, 2, 0}, FluidCell::of_fluid(kFluidSimWaterSource));
  // Sources to the north, south and west make three, enough for the middle to spread sideways as
  // well as down. The downward write comes first.
  for (const IVec3 p : {IVec3{0, 2, -1}, IVec3{0, 2, 1}, IVec3{-1, 2, 0}})
    ringed.set(p, FluidCell::of_fluid(kFluidSimWaterSource));
  EXPECT_EQ(tick(ringed, {0, 2, 0}, kFluidSimWaterSource), FluidTickResult::Done);
  // Only east is open; below it lies air, so it is a hole at distance 0.
  EXPECT_EQ(ringed.writes,
            (std::vector<FluidWrite>{set_fluid({0, 1, 0}, kFallingWater), set_fluid({1, 2, 0}, water(7))}));
}

TEST(FluidSim, WaterAtTheBottomOfTheBuildHeightKeepsTryingToFall) {
  // Below the grid cells read as air but every write there is refused.
  FluidGrid grid({-4, 0, -4}, {4, 2, 4}, FluidCell::empty(), FluidCell::empty());
  grid.place({0, 0, 0}, kFluidSimWaterSource);
  // An entry made during a tick counts its delay from the next one, so the period is 6 although
  // the delay is 5: 5, 11, 17, 23, 29. The following run would be at 35, after the 30 ticks made
  // here.
  for (int i = 0; i < 30; ++i) grid.run_tick();
  std::vector<std::uint64_t> runs;
  for (const FluidGrid::Ran& r : grid.ran) runs.push_back(r.tick);
  EXPECT_EQ(runs, (std::vector<std::uint64_t>{5, 11, 17, 23, 29}));  // rescheduled with delay 5 from inside a tick
  for (const FluidGrid::Scheduled& s : grid.scheduled) {
    EXPECT_EQ(s.position, (IVec3{0, 0, 0}));
    EXPECT_EQ(s.delay, 5u);
  }
  for (const FluidWrite& w : grid.writes) EXPECT_EQ(w, set_fluid({0, -1, 0}, kFallingWater));
  // The refused fall still counts as a way down. The source never turns to its sides, so the block
  // beside it stays empty.
  EXPECT_EQ(grid.cell_at({1, 0, 0}), FluidCell::empty());
}

// Water of amount 7 spreads as 6 and goes only toward the nearest drop. With drops two blocks away
// on both sides it takes both, west before east. The south side is never written, because the
// feeding source stands there.
TEST(FluidSim, SideSpreadGoesTowardTheNearestDrops) {
  struct Case {
    std::vector<IVec3> holes;  // floor blocks removed
    std::vector<IVec3> flowing_beside;
    std::vector<FluidWrite> writes;
  };
  for (const Case& c : std::vector<Case>{
           {{{2, 0, 0}}, {}, {set_fluid({1, 1, 0}, water(6))}},
           {{{2, 0, 0}, {-2, 0, 0}}, {}, {set_fluid({-1, 1, 0}, water(6)), set_fluid({1, 1, 0}, water(6))}},
           // No drop within reach: every open side.
           {{}, {}, {set_fluid({0, 1, -1}, water(6)), set_fluid({-1, 1, 0}, water(6)), set_fluid({1, 1, 0}, water(6))}},
           // Flowing water right above a drop to the north refuses the water, and its distance 0 still
           // beats the drop two blocks east.
           {{{2, 0, 0}, {0, 0, -1}}, {{0, 1, -1}}, {}},
       }) {
    // Flowing water fed by a source to its south.
    FluidGrid grid = floor_grid();
    // The source keeps the middle at 8 - 1 = 7. Without it the tick would find that the water
    // should be lower and change the middle block too, and the lists of writes would no longer
    // show the side spread alone.
    grid.set({0, 1, 1}, FluidCell::of_fluid(kFluidSimWaterSource)).set({0, 1, 0}, FluidCell::of_fluid(water(7)));
    for (const IVec3& h : c.holes) grid.set(h, FluidCell::empty());
    for (const IVec3& f : c.flowing_beside) grid.set(f, FluidCell::of_fluid(water(7)));
    EXPECT_EQ(tick(grid, {0, 1, 0}, water(7)), FluidTickResult::Done);
    EXPECT_EQ(grid.writes, c.writes) << c.holes.size();
  }
}

TEST(FluidSim, SideSpreadPlansAlikeWhereverTheTickIs) {
  // Near the end of the coordinates the plan takes the plain slope search; elsewhere its table of the
  // layer. Both must plan the same spread over the same random neighbourhood.
  constexpr std::int32_t kEdge = std::numeric_limits<std::int32_t>::max() - 5;
  // The seed is fixed, so a round that fails will fail again with the same cells.
  std::mt19937 random(20261219);
  const std::vector<FluidCell> layer_cells = {FluidCell::empty(),
                                              FluidCell::empty(),
                                              FluidCell::empty(),
                                              FluidCell::full(),
                                              FluidCell::of_fluid(water(3)),
                                              FluidCell::of_fluid(kFluidSimWaterSource),
                                              FluidCell::slab(true, false),
                                              FluidCell::slab(false, true),
                                              FluidCell::stairs(0x33, false),
                                              FluidCell::dry_fence(),
                                              FluidCell::ladder(false, kFluidSimEast),
                                              FluidCell::blocked()};
  const std::vector<FluidCell> floor_cells = {FluidCell::full(),
                                              FluidCell::full(),
                                              FluidCell::full(),
                                              FluidCell::empty(),
                                              FluidCell::of_fluid(water(5)),
                                              FluidCell::slab(true, false)};
  // The cells of a round are drawn once, before either grid is built, so both positions get the
  // same neighbourhood. Drawing them inside the loop over x would compare plans for different
  // surroundings.
  for (int round = 0; round < 1000; ++round) {
    std::vector<std::pair<IVec3, FluidCell>> cells;
    for (std::int32_t dx = -6; dx <= 5; ++dx) {
      for (std::int32_t dz = -6; dz <= 6; ++dz) {
        // Every other round the floor is nearly whole, so that often no drop lies within reach.
        const bool whole = round % 2 == 1 && random() % 24 != 0;
        cells.push_back({{dx, 0, dz}, whole ? FluidCell::full() : floor_cells[random() % floor_cells.size()]});
        // The middle of the layer is left out because it takes the ticked fluid, which is set on
        // each grid later.
        if (dx != 0 || dz != 0) cells.push_back({{dx, 1, dz}, layer_cells[random() % layer_cells.size()]});
      }
    }
    // Slow lava searches two blocks out, water four.
    const FluidState ticked = round % 3 == 0   ? kFallingWater
                              : round % 4 == 1 ? lava(static_cast<std::uint8_t>(3 + round % 5))
                                               : water(static_cast<std::uint8_t>(2 + round % 6));
    std::vector<std::vector<std::pair<IVec3, FluidState>>> plans;
    // The same cells are laid out around x 0 and around the edge. The plan's positions are then
    // moved back by x, so that equal plans compare equal wherever they were made.
    for (const std::int32_t x : {0, kEdge}) {
      FluidGrid grid({x - 6, 0, -6}, {x == 0 ? 5 : std::numeric_limits<std::int32_t>::max(), 2, 6}, FluidCell::empty());
      for (const auto& [p, cell] : cells) grid.set({x + p.x, p.y, p.z}, cell);
      const IVec3 at{x, 1, 0};
      grid.set(at, FluidCell::of_fluid(ticked));
      std::vector<std::pair<IVec3, FluidState>> plan;
      for (const auto& [y, fresh] : fluid_sim::plan_side_spread(grid, at, grid.cell_at(at), ticked, grid.env))
        plan.push_back({{y.x - x, y.y, y.z}, fresh});
      plans.push_back(plan);
    }
    ASSERT_EQ(plans[0], plans[1]) << "round " << round;
  }
}

// Three sides hold water of amount 3, which takes neither the water nor the lava, so the plan
// depends on the east cell alone. Water enters lava of amount 4 but not lava of amount 2, and lava
// does not enter water from the side. A wet slab and full stone refuse the water.
TEST(FluidSim, FluidHemmedInByWaterSpreadsOnlyIntoTheBlockThatTakesIt) {
  struct Case {
    FluidState ticked;
    FluidCell east;
    std::optional<FluidState> into_east;  // the plan's one entry, none when it plans nothing
  };
  for (const Case& c : std::vector<Case>{
           {kFluidSimWaterSource, FluidCell::empty(), water(7)},
           {kFluidSimWaterSource, FluidCell::of_fluid(lava(4)), water(7)},
           {kFluidSimWaterSource, FluidCell::of_fluid(lava(2)), std::nullopt},
           {kFluidSimWaterSource, FluidCell::of_fluid(water(3)), std::nullopt},
           {kFluidSimWaterSource, FluidCell::slab(false, true), std::nullopt},
           {kFluidSimWaterSource, FluidCell::full(), std::nullopt},
           {kFluidSimLavaSource, FluidCell::empty(), lava(6)},
           {kFluidSimLavaSource, FluidCell::of_fluid(water(3)), std::nullopt},
       }) {
    FluidGrid grid = floor_grid();
    const IVec3 at{0, 1, 0};
    grid.set(at, FluidCell::of_fluid(c.ticked));
    for (const IVec3& d : {kFluidSimNorth, kFluidSimSouth, kFluidSimWest}) grid.set({d.x, 1, d.z}, FluidCell::of_fluid(water(3)));
    grid.set({1, 1, 0}, c.east);
    std::vector<std::pair<IVec3, FluidState>> plan;
    for (const auto& entry : fluid_sim::plan_side_spread(grid, at, grid.cell_at(at), c.ticked, grid.env))
      plan.push_back(entry);
    std::vector<std::pair<IVec3, FluidState>> expected;
    if (c.into_east) expected.push_back({{1, 1, 0}, *c.into_east});
    EXPECT_EQ(plan, expected) << static_cast<int>(c.ticked.fluid) << " beside form "
                              << static_cast<int>(c.east.form);
  }
}

// Direction matters as much as kind. Lava coming from above turns water to stone, whether flowing
// or source, but lava beside water leaves it alone. Water replaces lava of amount 4 or 6 and is
// held off by amount 2, even from above.
TEST(FluidSim, WhatFlowsIntoWhatBetweenWaterAndLava) {
  struct Case {
    FluidState ticked;
    IVec3 at;  // the ticked block; its neighbour to the east, or below when at y 2
    FluidState neighbour;
    std::optional<FluidWrite> into;  // the write into the neighbour, none when it is left alone
  };
  for (const Case& c : std::vector<Case>{
           {kFluidSimLavaSource, {1, 2, 0}, water(7), FluidWrite{WriteKind::Solidify, {1, 1, 0}}},
           {kFluidSimLavaSource, {1, 2, 0}, kFluidSimWaterSource, FluidWrite{WriteKind::Solidify, {1, 1, 0}}},
           {kFluidSimLavaSource, {0, 1, 0}, water(7), std::nullopt},
           {kFluidSimLavaSource, {0, 1, 0}, kFluidSimWaterSource, std::nullopt},
           {kFluidSimLavaSource, {0, 1, 0}, lava(4), std::nullopt},
           {kFluidSimWaterSource, {0, 1, 0}, water(6), std::nullopt},
           {kFluidSimWaterSource, {0, 1, 0}, lava(4), set_fluid({1, 1, 0}, water(7))},
           {kFluidSimWaterSource, {0, 1, 0}, lava(2), std::nullopt},
           {kFluidSimWaterSource, {1, 2, 0}, lava(2), std::nullopt},
           {kFluidSimWaterSource, {1, 2, 0}, lava(6), set_fluid({1, 1, 0}, kFallingWater)},
       }) {
    FluidGrid grid = floor_grid();
    const IVec3 neighbour{1, 1, 0};
    grid.set(c.at, FluidCell::of_fluid(c.ticked)).set(neighbour, FluidCell::of_fluid(c.neighbour));
    tick(grid, c.at, c.ticked);
    std::optional<FluidWrite> into;
    // The tick may also write to other open sides, so only a write at the neighbour's position is
    // picked out. When there is none the result stays without a value, which is what the cases
    // that leave the neighbour alone expect.
    for (const FluidWrite& w : grid.writes) {
      if (w.position == neighbour) into = w;
    }
    EXPECT_EQ(into, c.into) << static_cast<int>(c.ticked.fluid) << " at y " << c.at.y << " onto "
                            << static_cast<int>(c.neighbour.fluid) << " " << int{c.neighbour.amount};
  }
}

// These blocks accept a water source but not flowing water. With one source beside it the block
// would get water of amount 7, so it stays dry. With two sources over the stone floor the new
// fluid is itself a source, and the block becomes wet. Whole cells are compared, so the slab half,
// the stair shape and the ladder's wall must survive the change.
TEST(FluidSim, WaterloggableBlocksTakeOnlyANewSource) {
  struct Case {
    FluidCell block;
    FluidCell wet;
  };
  for (const Case& c : std::vector<Case>{
           {FluidCell::dry_fence(), FluidCell::holding(Form::WetFence, kFluidSimWaterSource)},
           {FluidCell::slab(true, false), FluidCell::slab(true, true)},
           {FluidCell::slab(false, false), FluidCell::slab(false, true)},
           {FluidCell::stairs(0x0F, false), FluidCell::stairs(0x0F, true)},
           {FluidCell::chest(false), FluidCell::chest(true)},
           {FluidCell::ladder(false, kFluidSimNorth), FluidCell::ladder(true, kFluidSimNorth)},
       }) {
    FluidGrid one = floor_grid();
    one.set({0, 1, 0}, c.block).place({-1, 1, 0}, kFluidSimWaterSource);
    one.run_until_still(5000);
    EXPECT_EQ(one.cell_at({0, 1, 0}), c.block) << static_cast<int>(c.block.form);

    FluidGrid two = floor_grid();
    two.set({0, 1, 0}, c.block).place({-1, 1, 0}, kFluidSimWaterSource).place({1, 1, 0}, kFluidSimWaterSource);
    two.run_until_still(5000);
    EXPECT_EQ(two.cell_at({0, 1, 0}), c.wet) << static_cast<int>(c.block.form);
  }
}

// The numbers in the table are masks of the covered quarters of a shared face, joined from both
// cells. Only 15, all four quarters, closes the face. Two bottom slabs leave the upper half open,
// while a top slab against a bottom slab closes it and cuts off both sources.
TEST(FluidSim, SlabFacesDecideWhetherNeighboursFeedANewSource) {
  struct Case {
    FluidCell middle;
    std::optional<FluidState> fresh;
  };
  // Waterlogged bottom slabs west and east over a stone floor.
  for (const Case& c : std::vector<Case>{
           {FluidCell::slab(false, false), kFluidSimWaterSource},  // 3 | 3: the tops are open
           {FluidCell::slab(true, false), std::nullopt},   // 12 | 3 = 15 on both sides
           {FluidCell::empty(), kFluidSimWaterSource},
       }) {
    FluidGrid grid = floor_grid();
    grid.set({-1, 1, 0}, FluidCell::slab(false, true)).set({1, 1, 0}, FluidCell::slab(false, true));
    grid.set({0, 1, 0}, c.middle);
    EXPECT_EQ(fluid_sim::new_fluid_at(grid, {0, 1, 0}, c.middle, Kind::Water, grid.env), c.fresh) << int{c.middle.top};
  }
}

// The kind, the amount and the falling flag must all agree with the cell, and a waterlogged slab
// counts as holding a source, not flowing water. Sealed water does match, so its tick is done, yet
// it neither spreads nor schedules anything despite the air around it.
TEST(FluidSim, MismatchedAndSealedTicksChangeNothing) {
  struct Case {
    FluidCell cell;
    FluidState ticked;
    FluidTickResult result;
  };
  for (const Case& c : std::vector<Case>{
           {FluidCell::of_fluid(water(7)), water(6), FluidTickResult::Mismatch},
           {FluidCell::of_fluid(water(7)), FluidState{Kind::Water, false, true, 7}, FluidTickResult::Mismatch},
           {FluidCell::of_fluid(kFluidSimWaterSource), kFluidSimLavaSource, FluidTickResult::Mismatch},
           {FluidCell::slab(false, false), kFluidSimWaterSource, FluidTickResult::Mismatch},
           {FluidCell::slab(false, true), water(7), FluidTickResult::Mismatch},
           {FluidCell::holding(Form::SealedWater, kFluidSimWaterSource), kFluidSimWaterSource, FluidTickResult::Done},
           {FluidCell::holding(Form::SealedWater, kFallingWater), kFallingWater, FluidTickResult::Done},
       }) {
    FluidGrid grid = floor_grid();
    grid.set({0, 1, 0}, c.cell);
    EXPECT_EQ(tick(grid, {0, 1, 0}, c.ticked), c.result) << static_cast<int>(c.cell.form);
    EXPECT_TRUE(grid.writes.empty());
    EXPECT_TRUE(grid.scheduled.empty());
  }
}

// The grid covers only 0 to 2, and far cells read as blocked, so a position that passes the range
// check ends as a mismatch. That makes the limit visible: water is accepted 6 from the edge but
// not 5, and slow lava is accepted at 5 but not 3. Lava with the faster settings is refused at 5,
// as water is.
TEST(FluidSim, TicksTooNearTheEdgeOfTheCoordinatesAreKeptBack) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    FluidState fluid;
    FluidEnv env;
    IVec3 at;
    FluidTickResult result;
  };
  for (const Case& c : std::vector<Case>{
           {kFluidSimWaterSource, {}, {kMax - 5, 1, 1}, FluidTickResult::OutOfRange},
           {kFluidSimWaterSource, {}, {kMax - 6, 1, 1}, FluidTickResult::Mismatch},
           {kFluidSimLavaSource, {}, {kMax - 5, 1, 1}, FluidTickResult::Mismatch},  // slow lava reaches 4 out
           {kFluidSimLavaSource, {}, {kMax - 3, 1, 1}, FluidTickResult::OutOfRange},
           {kFluidSimLavaSource, {1, 0, 1}, {kMax - 5, 1, 1}, FluidTickResult::OutOfRange},
           {kFluidSimWaterSource, {}, {1, std::numeric_limits<std::int32_t>::min() + 5, 1}, FluidTickResult::OutOfRange},
       }) {
    FluidGrid grid({0, 0, 0}, {2, 2, 2}, FluidCell::empty(), FluidCell::blocked(), c.env);
    EXPECT_EQ(tick(grid, c.at, c.fluid), c.result) << c.at.x << " " << c.at.y;
    EXPECT_TRUE(grid.writes.empty());
  }
}

TEST(FluidSim, RisingLavaWaitsLongerThreeTimesInFour) {
  std::set<std::uint64_t> delays;
  for (std::uint64_t seed = 0; seed < 16; ++seed) {
    FluidGrid grid = floor_grid();
    const std::uint64_t state = seed * 0x0123456789ABull;
    grid.world_random() = Lcg48Random::from_state(state);
    // A second generator starts from the same state to predict the grid's draw. Two random bits
    // give 0 to 3, and the three values other than 0 make the wait four times as long, 120 instead
    // of 30.
    Lcg48Random draw = Lcg48Random::from_state(state);
    const std::uint64_t want = draw.next(2) != 0 ? 120 : 30;
    // Lava 2 beside lava 6 rises to 4.
    grid.set({0, 1, 0}, FluidCell::of_fluid(lava(2))).set({-1, 1, 0}, FluidCell::of_fluid(lava(6)));
    tick(grid, {0, 1, 0}, lava(2));
    // The run's own reschedule comes first; the wakes of its neighbours' writes follow.
    const auto own = std::find_if(grid.scheduled.begin(), grid.scheduled.end(), [](const FluidGrid::Scheduled& s) {
      return s.position == IVec3{0, 1, 0};
    });
    ASSERT_NE(own, grid.scheduled.end());
    EXPECT_EQ(*own, (FluidGrid::Scheduled{{0, 1, 0}, lava(4), want, 0}));
    // Equal states after the tick show that the grid drew exactly as often as the prediction did,
    // which was once. An extra draw would shift every later random result of the world.
    EXPECT_EQ(grid.world_random().state(), draw.state());
    delays.insert(want);
  }
  // Both waits must turn up among the 16 seeds; otherwise the test would have covered only one
  // branch.
  EXPECT_EQ(delays, (std::set<std::uint64_t>{30, 120}));

  // Lava under lava, or falling lava, draws nothing.
  FluidGrid covered = floor_grid();
  covered.set({0, 1, 0}, FluidCell::of_fluid(lava(2))).set({-1, 1, 0}, FluidCell::of_fluid(lava(6)));
  covered.set({0, 2, 0}, FluidCell::of_fluid(lava(2)));
  const std::uint64_t before = covered.world_random().state();
  EXPECT_EQ(covered.spread_delay({0, 1, 0}, lava(2), lava(4)), 30u);
  EXPECT_EQ(covered.spread_delay({0, 3, 0}, kFallingLava, lava(4)), 30u);
  EXPECT_EQ(covered.world_random().state(), before);
}

// This function only chooses the kind of write and does not decide whether the fluid may enter. It
// returns a write for lava flowing sideways into water, although a full tick leaves that water
// alone, so the refusal has to come before it is called.
TEST(FluidSim, TheWriteForFlowingIntoEachCell) {
  struct Case {
    FluidCell cell;
    FluidState fluid;
    IVec3 direction;
    std::optional<FluidWrite> write;
  };
  const IVec3 p{3, 4, 5};
  FluidWrite solidify{WriteKind::Solidify, p};
  FluidWrite slab{WriteKind::WaterlogSlab, p};
  // A waterlogging write carries what is needed to keep the block as it was: the slab's half, the
  // stairs' octants or the ladder's wall. The fence and the chest need nothing beyond the
  // position.
  slab.top = true;
  FluidWrite stairs{WriteKind::WaterlogStairs, p};
  stairs.octants = 0x33;
  FluidWrite ladder{WriteKind::WaterlogLadder, p};
  ladder.wall = kFluidSimSouth;
  for (const Case& c : std::vector<Case>{
           {FluidCell::of_fluid(water(3)), kFallingLava, kFluidSimDown, solidify},
           {FluidCell::of_fluid(water(3)), lava(6), kFluidSimEast, set_fluid(p, lava(6))},
           {FluidCell::of_fluid(lava(3)), water(7), kFluidSimEast, set_fluid(p, water(7))},
           {FluidCell::empty(), water(7), kFluidSimWest, set_fluid(p, water(7))},
           {FluidCell::dry_fence(), kFluidSimWaterSource, kFluidSimWest, FluidWrite{WriteKind::WaterlogFence, p}},
           {FluidCell::dry_fence(), water(7), kFluidSimWest, std::nullopt},
           {FluidCell::slab(true, false), kFluidSimWaterSource, kFluidSimWest, slab},
           {FluidCell::slab(true, true), kFluidSimWaterSource, kFluidSimWest, std::nullopt},
           {FluidCell::stairs(0x33, false), kFluidSimWaterSource, kFluidSimNorth, stairs},
           {FluidCell::chest(false), kFluidSimWaterSource, kFluidSimNorth, FluidWrite{WriteKind::WaterlogChest, p}},
           {FluidCell::chest(false), kFluidSimLavaSource, kFluidSimNorth, std::nullopt},
           {FluidCell::ladder(false, kFluidSimSouth), kFluidSimWaterSource, kFluidSimEast, ladder},
           {FluidCell::blocked(), water(7), kFluidSimEast, std::nullopt},
       }) {
    EXPECT_EQ(fluid_sim::spread_write(p, c.cell, c.fluid, c.direction), c.write) << static_cast<int>(c.cell.form);
  }
}

// Water above or beside turns source lava to obsidian and flowing lava to cobblestone, and a
// waterlogged slab or a bubble column counts as water. Water that is only below does nothing. Blue
// ice gives basalt, but only over soul soil; soul sand does not count.
TEST(FluidSim, LavaMixesWithWaterAboveOrBesideAndWithBlueIceOnSoulSoil) {
  using testing::block;
  struct Case {
    std::string below;
    std::vector<std::pair<IVec3, BlockState>> around;
    FluidState lava_here;
    std::optional<MixingResult> result;
  };
  const BlockState water_block = block("voxelmoor:water", {{"level", "3"}});
  const BlockState blue_ice = block("voxelmoor:blue_ice");
  // When both water and blue ice touch the lava, the first neighbour in the order of the search
  // decides. Ice to the west is met before water to the east and gives basalt, while water to the
  // north is met before ice to the west and gives obsidian.
  for (const Case& c : std::vector<Case>{
           {"voxelmoor:stone", {{{0, 1, 0}, water_block}}, kFluidSimLavaSource, MixingResult::Obsidian},
           {"voxelmoor:stone", {{kFluidSimEast, water_block}}, lava(4), MixingResult::Cobblestone},
           {"voxelmoor:water", {}, kFluidSimLavaSource, std::nullopt},  // water only below
           {"voxelmoor:soul_soil",
            {{kFluidSimWest, blue_ice}, {kFluidSimEast, water_block}},
            lava(4),
            MixingResult::Basalt},
           {"voxelmoor:soul_soil",
            {{kFluidSimNorth, water_block}, {kFluidSimWest, blue_ice}},
            kFluidSimLavaSource,
            MixingResult::Obsidian},
           {"voxelmoor:soul_soil", {{{0, 1, 0}, blue_ice}}, lava(2), MixingResult::Basalt},
           {"voxelmoor:soul_sand", {{{0, 1, 0}, blue_ice}}, lava(2), std::nullopt},
           {"voxelmoor:stone",
            {{kFluidSimSouth, block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "true"}})}},
            lava(4),
            MixingResult::Cobblestone},
           {"voxelmoor:stone",
            {{kFluidSimWest, block("voxelmoor:bubble_column", {{"drag", "true"}})}},
            kFluidSimLavaSource,
            MixingResult::Obsidian},
       }) {
    testing::WorldFixture world;
    world.set({5, 4, 5}, c.below);
    world.set({5, 5, 5}, "voxelmoor:lava");
    // The table holds offsets from the lava at (5, 5, 5), so (0, 1, 0) is the block above it. The
    // block below is set separately, from the first column.
    for (const auto& [d, state] : c.around) world.set({5 + d.x, 5 + d.y, 5 + d.z}, state);
    testing::FluidViewFixture view(world);
    EXPECT_EQ(fluid_sim::lava_mixing_result(view.context(), {5, 5, 5}, c.lava_here), c.result) << c.below;
  }
}

}  // namespace
}  // namespace loam
