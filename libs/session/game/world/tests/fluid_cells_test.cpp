/*
 * Checks how the block state at a position turns into the cell that the fluid rules work with. A
 * table of states and expected cells goes to expect_cells, which lays the states in a row of one
 * game and asks fluid_cells::cell_at about each position. The washed-away set is a separate input,
 * because it decides whether a plant reads as empty or as blocked. The last test leaves the row
 * and reads below the build height, where there is no chunk, and in a chunk that is not full.
 */
#include "session/blocks/fluids/fluid_cells.h"

#include <gtest/gtest.h>

#include <vector>

#include "session/blocks/changes/block_reads.h"
#include "session/game/state/loaded_game.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;
using Form = FluidCell::Form;
using Kind = FluidState::Fluid;

// Amount 8 is a full source. A flowing level has 8 minus the level, so lava at level 2 in the
// table below is expected with amount 6.
constexpr FluidState kWaterSource{Kind::Water, true, false, 8};

// The waterlogged value is passed as text, so a fence can also be built with a value that is
// neither true nor false.
BlockState fence(std::string_view waterlogged) {
  return block(
      "voxelmoor:oak_fence",
      {{"north", "false"}, {"east", "true"}, {"south", "false"}, {"west", "false"}, {"waterlogged", waterlogged}});
}

struct Case {
  BlockState state;
  FluidCell cell;
};

// Each state stands at its own x on row y 40, z 0; the washed-away set is installed when `washed` holds.
void expect_cells(const std::vector<Case>& cases, std::optional<IdTextSet> washed) {
  // The index of a case is its x both here and in the loop below, so the two must stay in step.
  // The row also has to fit the loaded chunks: 23 cases reach x 22, which lies in chunk {1, 0}.
  // Past the chunks a position reads as blocked, and a case expecting that would pass without its
  // state being looked at.
  BlockGameFixture fx(
      [&](testing::WorldFixture& w) {
        for (std::size_t i = 0; i < cases.size(); ++i) w.set({static_cast<std::int32_t>(i), 40, 0}, cases[i].state);
      },
      testing::BlockGameData::with_tables([&](WorldTables& t) {
        // Without a value the table is left as the fixture made it, which is a different input
        // from installing an empty set.
        if (washed) t.washed_away_blocks = Shared<IdTextSet>::make(*washed);
      }));
  LoadedGame& game = fx.game();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(fluid_cells::cell_at(BlockReads(game), game.rule_caches.fluid_cell_forms,
                                   {static_cast<std::int32_t>(i), 40, 0}),
              cases[i].cell)
        << cases[i].state.name << " with " << cases[i].state.properties.size() << " properties";
  }
}

TEST(FluidCellAt, ClassifiesStatesInRuleOrder) {
  const BlockState stairs =
      block("voxelmoor:oak_stairs",
            {{"facing", "north"}, {"half", "bottom"}, {"shape", "straight"}, {"waterlogged", "true"}});
  // A slab cell records top or bottom first and waterlogging second, while the double slab has no
  // open half and is simply full.
  expect_cells(
      {
          {block("voxelmoor:air"), FluidCell::empty()},
          {block("voxelmoor:cave_air"), FluidCell::empty()},
          {block("voxelmoor:short_grass"), FluidCell::empty()},
          {block("voxelmoor:fern", {{"age", "1"}}), FluidCell::blocked()},  // a fern with a property never washes
          {block("voxelmoor:dead_bush"), FluidCell::blocked()},             // not in this set
          {block("voxelmoor:water", {{"level", "0"}}), FluidCell::of_fluid(kWaterSource)},
          {block("voxelmoor:lava", {{"level", "2"}}), FluidCell::of_fluid({Kind::Lava, false, false, 6})},
          {block("voxelmoor:water", {{"level", "99"}}), FluidCell::blocked()},  // no fluid in its cache entry
          {block("voxelmoor:bubble_column", {{"drag", "true"}}), FluidCell::holding(Form::BubbleColumn, kWaterSource)},
          {block("voxelmoor:copper_grate", {{"waterlogged", "true"}}),
           FluidCell::holding(Form::SealedWater, {Kind::Water, true, true, 8})},
          {block("voxelmoor:oak_leaves", {{"distance", "1"}, {"persistent", "false"}, {"waterlogged", "true"}}),
           FluidCell::holding(Form::SealedWater, kWaterSource)},
          {fence("true"), FluidCell::holding(Form::WetFence, kWaterSource)},
          {fence("false"), FluidCell::dry_fence()},
          {fence("maybe"), FluidCell::blocked()},  // neither fence form
          {block("voxelmoor:ladder", {{"facing", "north"}, {"waterlogged", "true"}}),
           FluidCell::ladder(true, {0, 0, 1})},
          {block("voxelmoor:chest", {{"facing", "north"}, {"type", "single"}, {"waterlogged", "true"}}),
           FluidCell::chest(true)},
          {block("voxelmoor:oak_slab", {{"type", "top"}, {"waterlogged", "false"}}), FluidCell::slab(true, false)},
          {block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "true"}}), FluidCell::slab(false, true)},
          {block("voxelmoor:oak_slab", {{"type", "double"}, {"waterlogged", "false"}}), FluidCell::full()},
          {stairs, FluidCell::stairs(0x3F, true)},
          {block("voxelmoor:seagrass"), FluidCell::blocked()},  // holds water but has no form
          {block("voxelmoor:stone"), FluidCell::full()},
          {block("voxelmoor:torch"), FluidCell::blocked()},
      },
      IdTextSet{"voxelmoor:short_grass", "voxelmoor:fern"});
}

TEST(FluidCellAt, PlantsAreBlockedWithoutTheWashedAwaySet) {
  // Neither a missing set nor a set naming another plant lets grass wash away; the same state was
  // empty above, where the set named it.
  expect_cells({{block("voxelmoor:short_grass"), FluidCell::blocked()}}, std::nullopt);
  expect_cells({{block("voxelmoor:short_grass"), FluidCell::blocked()}}, IdTextSet{"voxelmoor:fern"});
}

TEST(FluidCellAt, PositionsOutsideTheReadableWorld) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  EXPECT_EQ(fluid_cells::cell_at(BlockReads(game), game.rule_caches.fluid_cell_forms, {0, -1, 0}),
            FluidCell::empty());  // below the build height reads as air
  EXPECT_EQ(fluid_cells::cell_at(BlockReads(game), game.rule_caches.fluid_cell_forms, {0, 64, 0}), FluidCell::empty());
  EXPECT_EQ(fluid_cells::cell_at(BlockReads(game), game.rule_caches.fluid_cell_forms, {0, 10, 0}), FluidCell::full());
  // Column 100 lies in chunk 6. Unlike a height below the world, a missing chunk is blocked, so
  // fluid treats it as closed and not as air.
  EXPECT_EQ(fluid_cells::cell_at(BlockReads(game), game.rule_caches.fluid_cell_forms, {100, 40, 0}),
            FluidCell::blocked());  // no chunk
  // Column 20 lies in chunk {1, 0}, which stays present; its status alone makes the cell blocked.
  game.world_mut().chunks.at({1, 0}).make_mut().status = "voxelmoor:features";
  EXPECT_EQ(fluid_cells::cell_at(BlockReads(game), game.rule_caches.fluid_cell_forms, {20, 40, 0}),
            FluidCell::blocked());
}

}  // namespace
}  // namespace loam
