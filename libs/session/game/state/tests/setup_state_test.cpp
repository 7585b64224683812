/*
 * Fills the setup state a game starts from and checks which inputs are refused, adjusted or kept.
 * The restores write into SetupState and RestoreSlots, and a refused call must leave an earlier
 * value in place.
 */
#include "session/game/state/setup_state.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

namespace loam {
namespace {

std::string setup_error_of(const Result<void>& r) { return r ? "" : r.error().to_string(); }

ResourceId setup_id(std::string_view path) { return ResourceId{"voxelmoor", std::string(path)}; }

// A document counts as dirty once its overlay holds an entry. Refusing it leaves the slot empty,
// so a clean document can still be set afterwards, but just once.
TEST(SetupRestores, RandomSequencesCaptureOnceAndRefuseADirtyDocument) {
  DriverState driver;
  RestoreSlots restores;
  SetupState setup;
  RandomSequences dirty;
  dirty.overlay[DimensionId{"voxelmoor", "chests"}] = SequenceState{1, 2};
  EXPECT_EQ(setup_error_of(restore::set_random_sequences(driver, restores, setup, 7, dirty)),
            "random sequence source is already set or dirty");
  EXPECT_FALSE(setup.random_sequences);
  ASSERT_TRUE(restore::set_random_sequences(driver, restores, setup, 7, RandomSequences{}));
  EXPECT_EQ(setup.random_sequences->value().second, 7u);
  EXPECT_EQ(setup_error_of(restore::set_random_sequences(driver, restores, setup, 7, RandomSequences{})),
            "random sequence source is already set or dirty");
}

TEST(SetupRestores, FastLavaNeedsItsClocks) {
  RestoreSlots restores;
  SetupState setup;
  BooleanAttribute plain;
  plain.base = true;
  // An attribute without tracks needs no clock, so it evaluates to its base even though no clocks
  // were restored.
  ASSERT_TRUE(restore::set_fast_lava_environment(restores, setup, Shared<BooleanAttribute>::make(plain), 0.0));
  EXPECT_EQ(setup.fast_lava, 1);
  EXPECT_TRUE(setup.fast_lava_attribute);

  BooleanAttribute clocked;
  BoolTrack track;
  track.clock = setup_id("missing_clock");
  track.keyframes.push_back({0, true});
  clocked.tracks.push_back(track);
  EXPECT_EQ(
      setup_error_of(restore::set_fast_lava_environment(restores, setup, Shared<BooleanAttribute>::make(clocked), 0.0)),
      "timeline clock is unavailable");
  // The failed call must not clear or replace the value stored by the first one.
  EXPECT_EQ(setup.fast_lava, 1);
}

// The scale is held within 0 to 1: 2.0 becomes 1 and -3.0 becomes 0. After NaN it reads 1, the
// value it already had.
TEST(SetupRestores, FovScaleAndCommands) {
  RestoreSlots restores;
  SetupState setup;
  restore::set_fov_effect_scale(setup, 0.25f);
  EXPECT_EQ(setup.fov_effect_scale, 0.25f);
  restore::set_fov_effect_scale(setup, 2.0f);
  EXPECT_EQ(setup.fov_effect_scale, 1.0f);
  restore::set_fov_effect_scale(setup, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(setup.fov_effect_scale, 1.0f);
  restore::set_fov_effect_scale(setup, -3.0f);
  EXPECT_EQ(setup.fov_effect_scale, 0.0f);

  restore::set_commands_allowed(restores, setup, true);
  EXPECT_EQ(restores.commands_allowed, 1);
}

}  // namespace
}  // namespace loam
