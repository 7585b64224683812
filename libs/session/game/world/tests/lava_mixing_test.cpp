/*
 * Runs lava mixing through three routes: direct calls to mix_lava_and_water on prepared worlds, a
 * block placement, and a scheduled fluid tick carried out by one game frame. The fixture's lambda
 * lays out the blocks first; the test then acts on the LoadedGame and checks both the resulting
 * block and the lava_mix queue, because a mix has to change the world and also report one event.
 * The routes share kLavaMixingP as the lava cell, so the other positions read as offsets from 0,
 * 32, 0.
 */
#include "session/blocks/fluids/lava_mixing.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "session/game/state/loaded_game.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/fluid_tick_phase.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;

BlockState lava(std::string_view level) { return block("voxelmoor:lava", {{"level", std::string(level)}}); }
BlockState lava_mixing_water(std::string_view level) {
  return block("voxelmoor:water", {{"level", std::string(level)}});
}

const IVec3 kLavaMixingP{0, 32, 0};

TEST(MixLavaAndWater, WaterAboveOrBesideTurnsLavaIntoStoneLikeBlocksInNeighbourOrder) {
  struct Case {
    std::string name;
    BlockState at_p;
    std::string below;
    std::vector<std::pair<IVec3, BlockState>> around;
    // Empty when nothing may happen; the checks below then expect the original block and an empty
    // queue.
    std::optional<BlockState> result;
  };
  const IVec3 up{0, 33, 0};
  const IVec3 north{0, 32, -1};
  const IVec3 west{-1, 32, 0};
  const IVec3 east{1, 32, 0};
  const BlockState blue_ice = block("voxelmoor:blue_ice");
  const BlockState basalt = block("voxelmoor:basalt", {{"axis", "y"}});
  // The pairs of rows with water and blue ice pin the search order: over soul soil, ice to the
  // west wins against water to the east and gives basalt, while water to the north wins against
  // ice to the east. Level 0 lava becomes obsidian and levels 1 and 2 become cobblestone. Water
  // below does not count, and blue ice has no effect over soul sand.
  const std::vector<Case> cases = {
      {"source under water", lava("0"), "voxelmoor:stone", {{up, lava_mixing_water("0")}}, block("voxelmoor:obsidian")},
      {"flowing beside water",
       lava("2"),
       "voxelmoor:stone",
       {{east, lava_mixing_water("3")}},
       block("voxelmoor:cobblestone")},
      {"water only below", lava("0"), "voxelmoor:stone", {{{0, 31, 0}, lava_mixing_water("0")}}, std::nullopt},
      {"blue ice west before water east",
       lava("0"),
       "voxelmoor:soul_soil",
       {{west, blue_ice}, {east, lava_mixing_water("0")}},
       basalt},
      {"water north before blue ice east",
       lava("0"),
       "voxelmoor:soul_soil",
       {{north, lava_mixing_water("0")}, {east, blue_ice}},
       block("voxelmoor:obsidian")},
      {"flowing, water north",
       lava("1"),
       "voxelmoor:soul_soil",
       {{north, lava_mixing_water("0")}, {east, blue_ice}},
       block("voxelmoor:cobblestone")},
      {"blue ice above soul soil", lava("0"), "voxelmoor:soul_soil", {{up, blue_ice}}, basalt},
      {"blue ice above soul sand", lava("0"), "voxelmoor:soul_sand", {{up, blue_ice}}, std::nullopt},
      {"waterlogged slab beside",
       lava("0"),
       "voxelmoor:stone",
       {{west, block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "true"}})}},
       block("voxelmoor:obsidian")},
      {"bubble column beside",
       lava("0"),
       "voxelmoor:stone",
       {{west, block("voxelmoor:bubble_column", {{"drag", "true"}})}},
       block("voxelmoor:obsidian")},
      {"water itself never mixes",
       lava_mixing_water("0"),
       "voxelmoor:stone",
       {{east, lava_mixing_water("0")}},
       std::nullopt},
  };
  for (const Case& c : cases) {
    BlockGameFixture fx([&](testing::WorldFixture& w) {
      w.set({0, 31, 0}, c.below);
      w.set(kLavaMixingP, c.at_p);
      for (const auto& [p, state] : c.around) w.set(p, state);
    });
    LoadedGame& game = fx.game();
    // A count other than zero shows where the event's stamp comes from: 10 completed ticks must
    // give stamp 11, the tick in progress.
    game.driver.ticks_completed = 10;
    EXPECT_EQ(fluid_ticks::mix_lava_and_water(BlockChangeContext(game).writes(), game.driver.ticks_completed,
                                              game.queues, kLavaMixingP),
              c.result.has_value())
        << c.name;
    EXPECT_EQ(fx.state_at(kLavaMixingP), c.result.value_or(c.at_p)) << c.name;
    // This has to stop the test on a mismatch, since front() on an empty queue is undefined.
    ASSERT_EQ(game.queues.lava_mix.size(), c.result ? 1u : 0u) << c.name;
    if (c.result) {
      EXPECT_EQ(game.queues.lava_mix.front(), (LavaExtinguishEvent{11, kLavaMixingP})) << c.name;
    }
  }
}

// The cascade's own fluid step: lava placed beside water mixes at once and gets no tick of its own.
TEST(MixLavaAndWater, PlacedLavaMixesBeforeItIsScheduled) {
  // The dry run is the control: the same placement without water must keep the lava and schedule
  // its tick, so the wet run's missing tick is due to the mix.
  for (const bool wet : {true, false}) {
    BlockGameFixture fx([&](testing::WorldFixture& w) {
      if (wet) w.set({1, 32, 0}, lava_mixing_water("0"));
    });
    fx.game().setup.fast_lava = 1;
    ASSERT_TRUE(fx.set(kLavaMixingP, lava("0")));
    EXPECT_EQ(fx.state_at(kLavaMixingP), wet ? block("voxelmoor:obsidian") : lava("0"));
    bool lava_tick = false;
    for (const auto& tick : fx.fluids().fluid_ticks)
      if (tick.position == kLavaMixingP && tick.fluid == FluidState::Fluid::Lava && tick.delay == 10) lava_tick = true;
    EXPECT_EQ(lava_tick, !wet);
    EXPECT_EQ(fx.game().queues.lava_mix.size(), wet ? 1u : 0u);
  }
}

TEST(MixLavaAndWater, LavaFallingOntoWaterMakesStoneAndOneEvent) {
  BlockGameFixture fx([](testing::WorldFixture& w) {
    w.set({0, 31, 0}, lava_mixing_water("0"));
    w.set(kLavaMixingP, lava("0"));
  });
  LoadedGame& game = fx.game();
  // A delay of 1 makes the tick due in the single tick's worth of time that advance_frame is given
  // next.
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), kLavaMixingP,
                                   FluidState{FluidState::Fluid::Lava, true, false, 8}, 1);
  game.advance_frame({0, kTickNanos});
  EXPECT_EQ(fx.state_at({0, 31, 0}), block("voxelmoor:stone"));
  EXPECT_EQ(fx.state_at(kLavaMixingP), lava("0"));
  ASSERT_EQ(game.queues.lava_mix.size(), 1u);
  // The event carries the position of the water that turned to stone, one below the lava, and
  // stamp 1 because this is the game's first tick.
  EXPECT_EQ(game.queues.lava_mix.front(), (LavaExtinguishEvent{1, {0, 31, 0}}));
}

}  // namespace
}  // namespace loam
