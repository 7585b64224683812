/*
 * Puts saved player attributes, flight settings and speeds back into a fresh PlayerState and
 * checks both the value that results and what a refused call leaves behind. Each restore turns a
 * saved base into a bounded value on the player, and returns an error for a number that is not
 * finite. Several restores also take the DriverState, because they are accepted only until the
 * simulation has begun. A refused restore must leave the player as it was, so the tests read the
 * fields again after a failure.
 */
#include "session/game/state/player_attribute_restores.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "session/entities/player_mining.h"

namespace loam {
namespace {

// Success gives the empty string, so comparing with "" checks for success and prints the real
// error text when the check fails.
std::string error_of(const Result<void>& r) { return r ? "" : r.error().to_string(); }

// Out-of-range bases are pulled to the nearest bound instead of refused: a jump strength of 40
// becomes 32, gravity -3 becomes -1 and attack speed 2000 becomes 1024. Only a base that is not
// finite fails.
TEST(PlayerAttributeRestores, EvaluateIntoTheirBounds) {
  struct Case {
    const char* name;
    // The widest signature of the restores in the table. Bounciness and jump strength take no
    // driver, so their lambdas ignore it.
    std::function<Result<void>(PlayerState&, const DriverState&, AttributeInstance)> restore;
    std::function<std::optional<double>(const PlayerState&)> value;
    double base;
    std::optional<double> expected;  // none: fails
  };
  const auto nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"bounciness",
       [](PlayerState& p, const DriverState&, AttributeInstance a) {
         return restore::restore_bounciness(p, std::move(a));
       },
       [](const PlayerState& p) { return p.values.bounciness; }, 3.0, 1.0},
      {"jump",
       [](PlayerState& p, const DriverState&, AttributeInstance a) {
         return restore::restore_jump_strength(p, std::move(a));
       },
       [](const PlayerState& p) { return p.values.jump_strength; }, 40.0, 32.0},
      {"gravity",
       [](PlayerState& p, const DriverState& d, AttributeInstance a) {
         return restore::restore_gravity(p, d, std::move(a), true);
       },
       [](const PlayerState& p) { return p.values.gravity; }, -3.0, -1.0},
      {"gravity NaN",
       [](PlayerState& p, const DriverState& d, AttributeInstance a) {
         return restore::restore_gravity(p, d, std::move(a), true);
       },
       [](const PlayerState& p) { return p.values.gravity; }, nan, std::nullopt},
      {"water movement",
       [](PlayerState& p, const DriverState& d, AttributeInstance a) {
         return restore::restore_water_movement_efficiency(p, d, std::move(a));
       },
       [](const PlayerState& p) { return p.values.water_movement_efficiency; }, 0.5, 0.5},
      {"movement efficiency",
       [](PlayerState& p, const DriverState& d, AttributeInstance a) {
         return restore::restore_movement_efficiency(p, d, std::move(a));
       },
       [](const PlayerState& p) { return p.values.movement_efficiency; }, -1.0, 0.0},
      {"attack speed",
       [](PlayerState& p, const DriverState& d, AttributeInstance a) {
         return restore::restore_attack_speed(p, d, std::move(a));
       },
       [](const PlayerState& p) { return p.values.attack_speed; }, 2000.0, 1024.0},
  };
  for (const Case& c : cases) {
    PlayerState player;
    const DriverState driver;
    // Copied before the restore runs, so the failing case can show that the stored gravity
    // attribute did not change.
    const PlayerAttributes before = player.attributes;
    const Result<void> r = c.restore(player, driver, AttributeInstance{c.base, {}});
    // The NaN must be caught before anything is written: the evaluated value stays empty, the
    // attribute keeps its old content, and no_gravity stays 0 although the call passed true.
    if (!c.expected) {
      EXPECT_EQ(error_of(r), "saved attribute is not finite") << c.name;
      EXPECT_FALSE(c.value(player)) << c.name;
      EXPECT_EQ(player.attributes.gravity, before.gravity) << c.name;
      EXPECT_EQ(player.no_gravity, 0) << c.name;
      continue;
    }
    ASSERT_EQ(error_of(r), "") << c.name;
    EXPECT_EQ(c.value(player), c.expected) << c.name;
  }
}

// The NaN sits in the last of the three attributes, so storing them one by one would already have
// written the first two when the failure is found.
TEST(PlayerAttributeRestores, MiningAttributesAreAllEvaluatedBeforeAnyIsStored) {
  PlayerState player;
  const DriverState driver;
  player_data::MiningAttributes mining{AttributeInstance{5.0, {}}, AttributeInstance{2.0, {}},
                                       AttributeInstance{std::nan(""), {}}};
  EXPECT_FALSE(restore::restore_mining_attributes(player, driver, mining));
  // Still the default, not the valid 5.0 that came first in the refused set.
  EXPECT_EQ(player.mining_values.efficiency, 0.0);
  // With a finite base the same set is accepted; 30 is above the bound and is stored as 20.
  mining.submerged_mining_speed.base = 30.0;
  ASSERT_TRUE(restore::restore_mining_attributes(player, driver, mining));
  EXPECT_EQ(player.mining_values.efficiency, 5.0);
  EXPECT_EQ(player.mining_values.break_speed, 2.0);
  EXPECT_EQ(player.mining_values.submerged_speed, 20.0);
  // The breaking code has to see the restored value too, not just the player's own field.
  EXPECT_EQ(breaking::mining_context(player).mining_efficiency, 5.0);
}

TEST(PlayerAttributeRestores, MovementSpeedMayComeLater) {
  PlayerState player;
  // Filled beforehand so that the test can see the restore drop it; a cache kept here would go on
  // giving the old speed.
  player.movement_speed_cache = std::array{0.1f, 0.1f};
  DriverState driver;
  // One completed tick means play has begun. Movement speed is still accepted then, and the change
  // is counted in attributes_changed_during_play.
  driver.ticks_completed = 1;
  ASSERT_TRUE(restore::restore_movement_speed(player, driver, AttributeInstance{0.2, {}}));
  EXPECT_EQ(player.attributes_changed_during_play, 1);
  EXPECT_FALSE(player.movement_speed_cache);
  EXPECT_FALSE(restore::restore_movement_speed(player, driver, AttributeInstance{std::nan(""), {}}));
  // The refused NaN leaves the base from the earlier, accepted call.
  EXPECT_EQ(player.attributes.movement_speed.base, 0.2);
}

TEST(PlayerAttributeRestores, RefusedOnceTheSimulationHasBegun) {
  PlayerState player;
  DriverState driver;
  driver.accumulator.nanos = 1;  // a frame's time counts as begun before its first tick runs
  EXPECT_EQ(error_of(restore::restore_gravity(player, driver, AttributeInstance{0.08, {}}, false)),
            "gravity must be restored before the first tick");
  EXPECT_EQ(error_of(restore::restore_flight_speed(player, driver, 0.1f)),
            "saved flight speed must be restored before the first tick");
  // Compared with a newly built player, since 0.1 was refused and must not have been stored.
  EXPECT_EQ(player.flight_speed, PlayerState{}.flight_speed);
  // The two the first step does not read are taken at any time.
  EXPECT_TRUE(restore::restore_bounciness(player, AttributeInstance{0.5, {}}));
  EXPECT_TRUE(restore::restore_movement_speed(player, driver, AttributeInstance{0.2, {}}));
}

// Mode 3 flies even when the save says no, mode 0 does not fly even when it says yes, and mode 1
// follows the saved flag.
TEST(PlayerAttributeRestores, FlightRestores) {
  struct Case {
    std::uint8_t mode;
    bool saved;
    std::uint8_t flying;
  };
  const DriverState driver;
  for (const Case& c : {Case{3, false, 1}, Case{1, false, 0}, Case{1, true, 1}, Case{0, true, 0}}) {
    PlayerState player;
    player.game_mode = static_cast<GameMode>(c.mode);
    ASSERT_TRUE(restore::restore_flight_state(player, driver, c.saved));
    // The cast prints the mode as a number; a std::uint8_t would be streamed as a character.
    EXPECT_EQ(player.flying, c.flying) << int(c.mode) << c.saved;
  }
  PlayerState player;
  EXPECT_EQ(error_of(restore::restore_flight_speed(player, driver, std::numeric_limits<float>::infinity())),
            "invalid saved flight speed");
  EXPECT_EQ(error_of(restore::restore_walking_speed(player, driver, std::nanf(""))), "invalid saved walking speed");
  ASSERT_TRUE(restore::restore_flight_speed(player, driver, 0.1f));
  EXPECT_EQ(player.flight_speed, 0.1f);
}

}  // namespace
}  // namespace loam
