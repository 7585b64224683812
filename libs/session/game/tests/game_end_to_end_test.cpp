/*
 * Advances a whole game by one frame and checks what leaves it: the published view, the partial
 * tick and the world events that came from item splashes.
 */
#include <gtest/gtest.h>

#include "session/game/loaded_game.h"
#include "session/game/tests/game_test_support.h"
#include "testing/session_fakes.h"

namespace loam {
namespace {

TEST(GameEndToEnd, AFrameOfFiveTicksPublishesOneNewViewAndTheTicksSplashes) {
  testing::WorldFixture fixture(testing::chunks_around_origin(1));
  fixture.fill({-16, 0, -16}, {31, 62, 31}, "voxelmoor:stone");
  LoadedGame game = testing::game_over(fixture, testing::placement_at(0.5f, 63.0f, 0.5f));
  auto& entities = testing::install_fake<testing::FakeEntityRules>(game.services.entities);
  entities.on_item_tick = [](LoadedGame& g) {
    // Two ticks are completed while the third is running, so its events carry stamp 3.
    if (g.driver.ticks_completed != 2) return;  // only the third tick splashes
    for (std::uint32_t key = 1; key <= 3; ++key) {
      g.items.splash_events.push_back(
          SplashEvent{{1.0 * key, 63, 0.5}, {0, 0.1, 0}, static_cast<std::int32_t>(key), SavedUuid{}});
    }
  };
  // Holding the old view across the frame shows that publishing replaces it and does not change it
  // in place.
  const Shared<PublishedView> before = game.published_view();

  game.advance_frame({1, 0});

  EXPECT_EQ(game.published_view()->tick_counter, 5u);
  EXPECT_EQ(before->tick_counter, 0u);
  EXPECT_EQ(game.partial_tick(), 1.0f);
  const std::vector<WorldEvent> events = game.take_world_events();
  ASSERT_EQ(events.size(), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i].key, i + 1);
    EXPECT_EQ(events[i].stamp, 3u);
  }
  // Taking the events empties the list, so none is handed out twice.
  EXPECT_TRUE(game.take_world_events().empty());
}

}  // namespace
}  // namespace loam
