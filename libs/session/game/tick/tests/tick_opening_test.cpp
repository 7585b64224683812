/*
 * Checks what a game tick does to clocks, weather and values derived from the player and the
 * dimension. Most tests load a game from a default fixture, set one piece of state through the
 * restore functions or directly, run whole ticks and read the result back. The clock arithmetic is
 * also tested without a game. Expected floats are mostly compared exactly, because the rounding of
 * single-precision steps is part of the behaviour under test.
 */
#include "session/game/tick/tick_opening.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "session/game/state/frame_driver.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/restore.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/tick/world_clocks.h"
#include "session/items/weather_cycle.h"
#include "testing/breaking_state.h"

namespace loam {
namespace {

using testing::game_over;
using testing::WorldFixture;

DimensionId clock_id(std::string_view path) { return DimensionId{"voxelmoor", std::string(path)}; }

TEST(TickOpening, ClocksAdvanceByTheirRateInSinglePrecision) {
  ClockStates clocks;
  ClockState half;
  half.rate = 0.5f;
  ClockState paused;
  paused.total_ticks = 7;
  paused.partial_tick = 0.25f;
  paused.paused = true;
  ClockState backwards;
  backwards.rate = -1.0f;
  ClockState quarter;
  quarter.rate = 0.25f;
  clocks[clock_id("half")] = half;
  clocks[clock_id("paused")] = paused;
  clocks[clock_id("backwards")] = backwards;
  clocks[clock_id("quarter")] = quarter;
  clocks[clock_id("plain")] = ClockState{};

  // Each step adds the rate to the partial tick and moves whole ticks into the total: 0 + 0.5
  // leaves {0, 0.5}, then 0.5 + 0.5 gives {1, 0.0}. Rates of 0.5 and 0.25 are exact in binary, so
  // exact comparison works.
  const std::vector<std::pair<std::int64_t, float>> half_steps = {{0, 0.5f}, {1, 0.0f}, {1, 0.5f}, {2, 0.0f}};
  for (const auto& [total, partial] : half_steps) {
    tick_opening::advance_world_clocks(clocks, true);
    EXPECT_EQ(clocks[clock_id("half")].total_ticks, total);
    EXPECT_EQ(clocks[clock_id("half")].partial_tick, partial);
  }
  // Four steps have run by now. The paused clock keeps its partial tick of 0.25 as well as its
  // total, -1.0 per step gives -4, and 4 * 0.25 gives exactly 1.
  EXPECT_EQ(clocks[clock_id("paused")], paused);
  EXPECT_EQ(clocks[clock_id("backwards")].total_ticks, -4);
  EXPECT_EQ(clocks[clock_id("quarter")].total_ticks, 1);
  EXPECT_EQ(clocks[clock_id("plain")].total_ticks, 4);
  EXPECT_EQ(clocks[clock_id("plain")].partial_tick, 0.0f);

  const ClockStates frozen = clocks;
  // With the flag false no clock moves, whatever its own rate or pause state.
  tick_opening::advance_world_clocks(clocks, false);
  EXPECT_EQ(clocks, frozen);
}

// Two limits apply. One step adds at most the 32-bit maximum, even though the total has 64 bits,
// and the total stays at its own maximum instead of wrapping round. A NaN rate counts as a step of
// 0.
TEST(TickOpening, ClockStepSaturates) {
  ClockState huge;
  huge.rate = 1e30f;
  restore::advance_clock(huge);
  EXPECT_EQ(huge.total_ticks, std::numeric_limits<std::int32_t>::max());
  ClockState top;
  top.total_ticks = std::numeric_limits<std::int64_t>::max();
  restore::advance_clock(top);
  EXPECT_EQ(top.total_ticks, std::numeric_limits<std::int64_t>::max());
  ClockState nan;
  nan.rate = std::numeric_limits<float>::quiet_NaN();
  restore::advance_clock(nan);
  EXPECT_EQ(nan.total_ticks, 0);
}

TEST(TickOpening, TheGameTimeAndClocksMoveEachTick) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  ASSERT_TRUE(restore::set_game_time(game.driver, game.setup, game.scheduled, 100));
  ClockStates clocks;
  clocks[clock_id("day")] = ClockState{};
  ASSERT_TRUE(restore::default_world_clocks(game.driver, game.restores, game.setup, clocks, true));
  // Game time and the clock both take one step per tick: 100 + 3 = 103, and the clock goes from 0
  // to 3.
  for (int i = 0; i < 3; ++i) game.tick();
  EXPECT_EQ(game.driver.game_time, 103);
  EXPECT_EQ(restore::world_clock_state(game.restores, ResourceId{"voxelmoor", "day"})->total_ticks, 3);
}

TEST(TickOpening, RainLevelRisesInStepsOfOneHundredth) {
  // The timers outlast the watched ticks, so the cycle leaves the rain on and the thunder off.
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  restore::set_weather_state(game.driver, game.setup, game.restores, 1, WeatherState{0, 100000, 100000, false, false},
                             true);
  game.setup.weather->raining = true;  // started by the cycle, levels still 0
  std::vector<float> levels;
  for (int i = 0; i < 101; ++i) {
    game.tick();
    levels.push_back(game.restores.weather_levels->rain);
  }
  // Index 0 is the level after the first tick. Adding 0.01f a hundred times in single precision
  // falls just short of 1, at 0.99999934, so a 101st tick is needed, and its sum is capped at 1.0.
  EXPECT_EQ(levels[0], 0.01f);
  EXPECT_EQ(levels[99], 0.99999934f);
  EXPECT_EQ(levels[100], 1.0f);
  // The loop ended on the tick that reached 1.0, so the previous level is the one recorded a tick
  // earlier. Both are kept side by side.
  EXPECT_EQ(game.restores.weather_levels->previous_rain, levels[99]);
  EXPECT_EQ(game.restores.weather_levels->thunder, 0.0f);
  game.tick();
  EXPECT_EQ(game.restores.weather_levels->rain, 1.0f);
  // The view is rebuilt explicitly before it is read, so that it reflects the level after the last
  // tick.
  frame_driver::rebuild_published_view(game);
  EXPECT_EQ(game.published_view()->weather_levels->rain, 1.0f);
}

TEST(TickOpening, WeatherDriversStepTheCycle) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  // The rain timer runs out on the first step and starts the rain.
  const WeatherState start{0, 1, 0, false, false};
  restore::set_weather_state(game.driver, game.setup, game.restores, 1, start, true);
  const std::vector<std::uint8_t> order{0, 1};
  ASSERT_TRUE(restore::set_weather_tick_order(game.driver, game.restores, game.setup, order));
  // The dimension's own driver steps with its generator, then the world random's.
  ASSERT_EQ(game.setup.weather_drivers.size(), 2u);
  // Both generators are copied before the tick runs. The two drivers step the same weather state
  // one after the other, so swapping the two advance_cycle calls could give other timers.
  Lcg48Random own = *game.setup.weather_drivers[0];
  Lcg48Random world = game.randoms.world_random;
  WeatherState expected = start;
  weather::advance_cycle(expected, own);
  weather::advance_cycle(expected, world);
  game.tick();
  EXPECT_EQ(*game.setup.weather, expected);
  EXPECT_TRUE(game.setup.weather->raining);
  EXPECT_EQ(game.setup.weather_drivers[0]->state(), own.state());
  // Levels follow the flags as the cycle left them.
  EXPECT_EQ(game.restores.weather_levels->rain, 0.01f);

  // Without a weather state, or with advance_weather clear, nothing is stepped.
  restore::set_weather_state(game.driver, game.setup, game.restores, 1, start, false);
  game.tick();
  // The state was reset to start above, with its rain timer at 1, so even a single step of the
  // cycle would show up here.
  EXPECT_EQ(*game.setup.weather, start);
  restore::set_weather_state(game.driver, game.setup, game.restores, 1, std::nullopt, true);
  game.tick();
  // Removing the weather state also removes the levels: the tick leaves no stale rain value
  // behind.
  EXPECT_FALSE(game.setup.weather);
  EXPECT_FALSE(game.restores.weather_levels);
}

TEST(TickOpening, FastLavaKeepsItsFlagWithoutAValue) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  BooleanAttribute attribute;
  attribute.base = true;
  ASSERT_TRUE(
      restore::set_fast_lava_environment(game.restores, game.setup, Shared<BooleanAttribute>::make(attribute), 0.0));
  // Set against the attribute on purpose, so that the 1 seen after the tick can only come from
  // evaluating it.
  game.setup.fast_lava = 0;
  game.tick();
  EXPECT_EQ(game.setup.fast_lava, 1);

  BooleanAttribute clocked;
  BoolTrack track;
  // No clock of this name was set up, so the track cannot be evaluated. Its keyframe says false,
  // yet the flag must keep the 1 from the earlier tick and not fall back to 0.
  track.clock = ResourceId{"voxelmoor", "gone"};
  track.keyframes.push_back({0, false});
  clocked.tracks.push_back(track);
  game.setup.fast_lava_attribute = Shared<BooleanAttribute>::make(clocked);
  game.tick();
  EXPECT_EQ(game.setup.fast_lava, 1);
}

TEST(TickOpening, EyeHeightSpeedAndLightRange) {
  const std::vector<std::pair<Pose, float>> poses = {
      {Pose::Standing, 1.62f}, {Pose::Crouching, 1.27f}, {Pose::Crawling, 0.4f}, {Pose::Swimming, 0.4f}};
  for (const auto& [pose, eye] : poses) {
    WorldFixture fixture;
    LoadedGame game = game_over(fixture);
    // Deliberately wrong bounds: the tick must replace them with the world's own min_y and top in
    // every pose.
    game.opening.light_min_y = 1;
    game.opening.light_top = 2;
    game.player.pose = pose;
    game.tick();
    EXPECT_EQ(game.opening.eye_height, eye);
    EXPECT_EQ((std::pair{game.opening.light_min_y, game.opening.light_top}),
              (std::pair{game.world.min_y, game.world.top}));
  }
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  game.tick();
  const float walking = game.opening.movement_speed;
  EXPECT_FLOAT_EQ(walking, 0.1f);
  // Sprinting is set on the player alone. The tick has to copy it to the opening state and raise
  // the speed derived from it.
  game.player.sprinting = 1;
  game.tick();
  EXPECT_GT(game.opening.movement_speed, walking);
  EXPECT_EQ(game.opening.sprinting, 1);
}

TEST(TickOpening, RespawnValidityIsRefreshedThroughTheRespawnRules) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  // A full sky light is dark only under the thunderstorm the weather state gives.
  game.setup.dimension_environment = testing::sky_at(15.0f);
  restore::set_weather_state(game.driver, game.setup, game.restores, 1, WeatherState{0, 0, 0, true, true}, false);
  ASSERT_TRUE(restore::restore_saved_respawn(game.driver, game.setup, game.survival, game.restores, SavedRespawn{}));
  EXPECT_EQ(game.setup.respawn_valid, true);
  // Cleared by hand so that the next tick shows whether it gets raised. Validity stays true over
  // that tick, so the flag stays clear. It is raised only below, when validity flips to false.
  game.setup.respawn_choice_stale = false;
  game.tick();
  EXPECT_FALSE(game.setup.respawn_choice_stale);
  // A dimension with a fixed time is never dark.
  game.setup.dimension_environment.emplace(Shared<RespawnEnvironment>::make()).make_mut().fixed_time = true;
  game.tick();
  EXPECT_EQ(game.setup.respawn_valid, false);
  EXPECT_TRUE(game.setup.respawn_choice_stale);
  EXPECT_FALSE(restore::clear_saved_respawn(game.survival, game.driver, game.setup));  // a tick has run
}

}  // namespace
}  // namespace loam
