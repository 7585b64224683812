/*
 * Applies the settings a world is opened with and reads them back from the parts of the game that
 * hold them. Most tests build a game with game_over and pass single parts of it to the restore
 * functions; dimension_mode_outside_end needs no game, as it works from its arguments alone. Sky
 * light has to be configured before the first tick.
 */
#include "session/game/setup/world_opening.h"

#include <gtest/gtest.h>

#include "session/game/setup/player_restore.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"

namespace loam {
namespace {

using testing::game_over;
using testing::WorldFixture;

// Outside the End and with sky light, the ceiling decides: none with one, weather without, undetermined
// when the type does not say; in the End or without sky light there is none whatever the ceiling.
TEST(WorldOpening, DimensionModeOutsideEnd) {
  const DimensionId overworld{"voxelmoor", "overworld"};
  const DimensionId end{"voxelmoor", "the_end"};
  EXPECT_EQ(restore::dimension_mode_outside_end(overworld, true, true), OutsideEndMode::None);
  EXPECT_EQ(restore::dimension_mode_outside_end(overworld, true, false), OutsideEndMode::Weather);
  EXPECT_EQ(restore::dimension_mode_outside_end(overworld, true, std::nullopt), OutsideEndMode::Undetermined);
  for (std::optional<bool> v : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
    EXPECT_EQ(restore::dimension_mode_outside_end(end, true, v), OutsideEndMode::None);
    EXPECT_EQ(restore::dimension_mode_outside_end(overworld, false, v), OutsideEndMode::None);
  }
}

TEST(WorldOpening, SkyLightIsConfiguredOnlyBeforeSimulationAndCountsSkylitDimensions) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  // The capability is a count that may not start at zero, so later values are compared with this
  // one.
  const std::uint8_t before = game.setup.sky_light_capability;
  ASSERT_TRUE(restore::configure_sky_light(game.driver, game.setup, game.opening_rules, game.changes, true));
  EXPECT_TRUE(game.opening_rules.sky_light_configured);
  EXPECT_TRUE(game.opening_rules.has_skylight);
  EXPECT_EQ(game.setup.sky_light_capability, before + 1);
  // Switching sky light off clears the flag but does not lower the count: it stays at before + 1.
  ASSERT_TRUE(restore::configure_sky_light(game.driver, game.setup, game.opening_rules, game.changes, false));
  EXPECT_FALSE(game.opening_rules.has_skylight);
  EXPECT_EQ(game.setup.sky_light_capability, before + 1);

  // Setting the counter by hand is enough to make the game count as started; no tick is run.
  game.driver.ticks_completed = 1;
  Result<void> late = restore::configure_sky_light(game.driver, game.setup, game.opening_rules, game.changes, true);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().to_string(), "sky-light capability must be configured before simulation begins");
}

TEST(WorldOpening, RuleValuesReachTheStateThePhasesRead) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  // The flag says whether there is a seed. With true, -42 is stored; with false, the 7 is ignored
  // and the earlier seed is cleared.
  restore::set_world_seed(game.restores, true, -42);
  EXPECT_EQ(game.restores.world_seed, std::optional<std::int64_t>(-42));
  restore::set_world_seed(game.restores, false, 7);
  EXPECT_FALSE(game.restores.world_seed);

  // The 3 is the difficulty and the 0 the random tick speed. Zero is kept as a value and not
  // replaced by a default.
  restore::apply_rule_values(game.phases, game.opening_rules, false, 3, 0);
  EXPECT_FALSE(game.opening_rules.food_rules.natural_regeneration);
  EXPECT_EQ(game.opening_rules.food_rules.difficulty, 3);
  EXPECT_EQ(game.phases.random_tick_speed, 0);

  // The four flags go to three places: block drops to the opening rules, entity drops to restores,
  // and the water and lava conversions to scheduled, the last three as 0 or 1. Lava alone is true,
  // so mixing it up with water would show.
  restore::apply_drop_rules(game.restores, game.scheduled, game.opening_rules, false, false, false, true);
  EXPECT_FALSE(game.opening_rules.block_drops);
  EXPECT_EQ(game.restores.entity_drops, 0);
  EXPECT_EQ(game.scheduled.water_source_conversion, 0);
  EXPECT_EQ(game.scheduled.lava_source_conversion, 1);

  restore::restore_singleplayer_uuid(game.opening_rules, std::array<std::int32_t, 4>{1, -2, 3, -4});
  EXPECT_EQ(game.opening_rules.singleplayer_uuid, (std::array<std::int32_t, 4>{1, -2, 3, -4}));
  // A new player is still given its own identity afterwards.
  EXPECT_TRUE(restore::init_player_identity(game));
}

}  // namespace
}  // namespace loam
