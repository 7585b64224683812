/*
 * Runs one frame of a whole second over a stone floor with a three-block pool, then reads the view
 * and the world events it leaves. The second is worth twenty ticks but the frame runs five, so
 * time is left over and the partial tick stands at its cap of 1.
 */
#include <gtest/gtest.h>

#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"
#include "testing/breaking_state.h"

namespace loam {
namespace {

TEST(GameEndToEnd, AFrameOfFiveTicksPublishesOneNewViewAndTheTicksSplashes) {
  testing::WorldFixture fixture(testing::chunks_around_origin(1));
  fixture.fill({-16, 0, -16}, {31, 62, 31}, "voxelmoor:stone");
  fixture.fill({4, 63, 4}, {6, 63, 4}, testing::block("voxelmoor:water", {{"level", "0"}}));
  LoadedGame game = testing::game_over(fixture, testing::placement_at(0.5f, 63.0f, 0.5f));
  // Three sticks in the pool splash in the first tick; the water holds them after that.
  std::vector<std::int32_t> splashing;
  for (int x = 4; x <= 6; ++x)
    splashing.push_back(testing::drop_stick_into_water(game, DVec3{x + 0.5, 63.2, 4.5}).entity_id);
  // Keeps the old view across the frame: its counter must still read 0 afterwards.
  const Shared<PublishedView> before = game.published_view();

  game.advance_frame({1, 0});

  EXPECT_EQ(game.published_view()->tick_counter, 5u);
  EXPECT_EQ(before->tick_counter, 0u);
  EXPECT_EQ(game.partial_tick(), 1.0f);
  const std::vector<WorldEvent> events = game.queues.world_events.take();
  ASSERT_EQ(events.size(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i].key, static_cast<std::uint32_t>(splashing[i]));
    // All three carry the stamp of the first of the five ticks, in the order the sticks were
    // dropped.
    EXPECT_EQ(events[i].stamp, 1u);
  }
  EXPECT_TRUE(game.queues.world_events.take().empty());
}

}  // namespace
}  // namespace loam
