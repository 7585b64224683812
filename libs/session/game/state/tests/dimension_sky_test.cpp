#include "session/game/state/dimension_sky.h"

#include <gtest/gtest.h>

#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"
#include "testing/breaking_state.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::chunks_around_origin;
using testing::game_over;
using testing::WorldFixture;

TEST(RefreshSkyEnvironment, WeatherArgumentAndCacheInvalidation) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);

  refresh_sky_environment(game.setup, game.restores, game.ticks);  // no data, no value before: nothing goes stale
  EXPECT_EQ(game.ticks.sky_environment, 2);
  EXPECT_EQ(game.ticks.light_cache_drops, 0u);

  // A level of 11 is dark in dry weather.
  game.setup.dimension_environment = testing::sky_at(11.0f);
  game.restores.weather_participation = 0;
  refresh_sky_environment(game.setup, game.restores, game.ticks);
  EXPECT_EQ(game.ticks.sky_environment, 1);
  EXPECT_EQ(game.ticks.light_cache_drops, 1u);
  refresh_sky_environment(game.setup, game.restores, game.ticks);  // same value, data that does not vary
  EXPECT_EQ(game.ticks.light_cache_drops, 1u);

  // A level of 12 with a timeline on the world's clock: light when dry, dark under the thundering
  // rain the weather levels give (rain 0.5, rain times thunder 0.25).
  Shared<RespawnEnvironment> timed = testing::sky_at(12.0f);
  const ResourceId clock{"voxelmoor", "overworld"};
  SkyLightTrack track;
  track.clock = clock;
  track.modifier = FloatModifier::Add;
  track.keyframes = {Keyframe<FloatArgument>{0, FloatArgument{0.0f, 1.0f}}};
  timed.make_mut().sky_light->tracks.push_back(track);
  game.setup.dimension_environment = timed;
  game.restores.world_clocks = ClockStates{{DimensionId{"voxelmoor", "overworld"}, ClockState{}}};
  game.restores.weather_participation = 1;
  game.restores.weather_levels = WeatherLevels{0.0f, 0.0f, 0.0f, 0.0f};
  refresh_sky_environment(game.setup, game.restores, game.ticks);  // data that varies by itself always goes stale
  EXPECT_EQ(game.ticks.sky_environment, 0);
  EXPECT_EQ(game.ticks.light_cache_drops, 2u);
  game.restores.weather_levels = WeatherLevels{0.5f, 0.5f, 0.0f, 0.0f};
  refresh_sky_environment(game.setup, game.restores, game.ticks);
  EXPECT_EQ(game.ticks.sky_environment, 1);
  EXPECT_EQ(game.ticks.light_cache_drops, 3u);
  // Without weather levels the darkness cannot be told.
  game.restores.weather_levels.reset();
  refresh_sky_environment(game.setup, game.restores, game.ticks);
  EXPECT_EQ(game.ticks.sky_environment, 2);
  EXPECT_EQ(game.ticks.light_cache_drops, 4u);

  game.setup.dimension_environment.reset();
  game.ticks.sky_environment = 4;
  refresh_sky_environment(game.setup, game.restores, game.ticks);
  EXPECT_EQ(game.ticks.sky_environment, 2);
  EXPECT_EQ(game.ticks.light_cache_drops, 5u);
}

}  // namespace
}  // namespace loam
