/*
 * Derives the rain state that entities see from the restored weather, then ticks the experience
 * orbs with it. One game is reused for all cases, so the orb's age adds up across them.
 */
#include "session/game/state/saved_entity_world.h"

#include <gtest/gtest.h>

#include "session/entities/orbs.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::chunks_around_origin;
using testing::game_over;
using testing::WorldFixture;

TEST(TickExperienceOrbs, RainByteFromTheWeather) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);
  loam::spawn_experience_orbs(game.orbs, DVec3{8.5, 64.0, 8.5}, 3);
  struct Case {
    std::uint8_t participation;
    std::optional<WeatherLevels> levels;
    Rain rain;
  };
  // Participation 0 is dry whatever the levels say, and 2 is unknown even with levels present.
  // With 1 the rain level decides: 0.3 is raining, 0.2 is dry, and no levels means unknown.
  for (const Case& c : {Case{0, WeatherLevels{0.3f, 0.0f, 0.0f, 0.0f}, Rain::Dry}, Case{1, std::nullopt, Rain::Unknown},
                        Case{1, WeatherLevels{0.3f, 0.0f, 0.0f, 0.0f}, Rain::Raining},
                        Case{1, WeatherLevels{0.2f, 0.0f, 0.0f, 0.0f}, Rain::Dry},
                        Case{2, WeatherLevels{0.3f, 0.0f, 0.0f, 0.0f}, Rain::Unknown}}) {
    game.restores.weather_participation = c.participation;
    game.restores.weather_levels = c.levels;
    EXPECT_EQ(entity_rain_state(game.restores), c.rain) << int(c.participation);
    ASSERT_TRUE(tick_experience_orbs(game, true));
  }
  ASSERT_EQ(game.orbs.orbs.size(), 1u);
  // One tick for each of the five cases; an unknown rain state does not hold the orb back.
  EXPECT_EQ(game.orbs.orbs[0].age, 5);
}

}  // namespace
}  // namespace loam
