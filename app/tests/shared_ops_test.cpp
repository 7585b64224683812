/*
 * Checks the lookup of a dimension's clock total in a loaded game, a miss giving a default entry.
 */
#include "app/shared_ops.h"

#include <gtest/gtest.h>

#include "session/game/state/tests/game_test_support.h"

namespace loam {
namespace {

TEST(SharedOps, ASessionClockIsFoundWithItsTotalAndAnotherIsNot) {
  testing::WorldFixture fixture(testing::chunks_around_origin(0));
  LoadedGame game = testing::game_over(fixture);
  // Below the 32-bit minimum of -2147483648, so a narrowed total would not compare equal.
  game.restores.world_clocks =
      ClockStates{{DimensionId{"voxelmoor", "day"}, ClockState{-12345678901, 0.5f, 1.0f, true}}};
  EXPECT_EQ(shared_ops::lookup_session_id_entry(game, {"voxelmoor", "day"}),
            (shared_ops::SessionIdEntry{true, -12345678901}));
  // Each miss shares one half of the stored id, so matching on either half alone fails.
  EXPECT_EQ(shared_ops::lookup_session_id_entry(game, {"voxelmoor", "night"}), shared_ops::SessionIdEntry{});
  EXPECT_EQ(shared_ops::lookup_session_id_entry(game, {"other", "day"}), shared_ops::SessionIdEntry{});
}

}  // namespace
}  // namespace loam
