/*
 * Builds demo sessions and checks what surrounds the ticks rather than the game rules inside them:
 * the starting world and first published view, how elapsed time becomes ticks, the bounded event
 * queues and the setters. Each test starts from Session::new_demo(), so nothing carries over
 * between tests. Time enters through advance, which adds it to driver.accumulator and runs ticks
 * of 50 ms; events wait in queues until a take call empties them.
 */
#include "session/game/demo/session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "session/game/demo/tests/session_test_support.h"

namespace loam {
namespace {

using testing::millis;

TEST(DemoSession, StartsStandingOnTheGrassWithTheStarterBlocks) {
  const Session s = Session::new_demo();
  // Feet at y 3.0 rest on the top face of the block at y 2, and x 0.5, z 5.5 is the middle of
  // column (0, 5); hence the two blocks looked at next.
  EXPECT_EQ(s.player.position, (std::array<double, 3>{0.5, 3.0, 5.5}));
  EXPECT_EQ(s.world.block_at({0, 2, 5}), BlockKind::of(BlockKind::kGrassBlock));
  EXPECT_FALSE(s.world.block_at({0, 3, 5}).is_present());
  EXPECT_EQ(BlockKind{s.player.held_block_kind}, BlockKind::of(BlockKind::kGrassBlock));
  EXPECT_EQ(s.survival.health_and_food.health, 20.0f);
  EXPECT_EQ(s.survival.health_and_food.food_level, 20);
  EXPECT_EQ(s.survival.health_and_food.saturation, 5.0f);
  EXPECT_EQ(s.food_rules.difficulty, 2);
  EXPECT_EQ(s.player.flight_speed, 0.05f);
  EXPECT_EQ(s.driver.ticks_completed, 0u);
  // The first and third generators start from seed 0, the second from a fresh seed.
  EXPECT_EQ(s.randoms[0].state(), 0x5DEECE66Du);
  EXPECT_EQ(s.randoms[2].state(), 0x5DEECE66Du);
  EXPECT_EQ(s.inventory->main[2]->id, "voxelmoor:stone");

  ASSERT_TRUE(s.driver.published_view);
  const PublishedView& view = *s.driver.published_view;
  EXPECT_EQ(view.placement.y, 3.0f);
  EXPECT_EQ(view.held_block_kind, BlockKind::of(BlockKind::kGrassBlock).value);
  const auto* world = std::get_if<DemoWorldView>(&view.world);
  ASSERT_NE(world, nullptr);
  EXPECT_TRUE(Shared<BlockWorld::SectionMap>::same(world->sections, s.world.sections()));
  EXPECT_EQ(world->revision, s.world.revision());
}

TEST(DemoSession, AdvanceRunsFixedTicksAndCarriesTheRemainder) {
  struct Step {
    FrameDuration elapsed;
    std::uint64_t ticks_after;
    FrameDuration left;
  };
  const FrameDuration ms750{0, 750'000'000};
  // The first case stops one nanosecond short of a 50 ms tick, then completes it. The second feeds
  // 1 s, worth 20 ticks, but an advance runs at most five, so 750 ms stays and the calls with no
  // elapsed time work it off.
  const std::vector<std::vector<Step>> cases = {
      {{{0, 49'999'999}, 0, {0, 49'999'999}}, {{0, 1}, 1, {0, 0}}},
      {{{1, 0}, 5, ms750},
       {{0, 0}, 10, {0, 500'000'000}},
       {{0, 0}, 15, {0, 250'000'000}},
       {{0, 0}, 20, {0, 0}},
       {{0, 0}, 20, {0, 0}}},
  };
  for (const auto& steps : cases) {
    Session s = Session::new_demo();
    for (const Step& step : steps) {
      const Shared<PublishedView> before = s.driver.published_view;
      const std::uint64_t ticks_before = s.driver.ticks_completed;
      s.advance(step.elapsed);
      EXPECT_EQ(s.driver.ticks_completed, step.ticks_after);
      EXPECT_EQ(s.driver.accumulator, step.left);
      // A new view only after an advance that ran a tick.
      EXPECT_EQ(Shared<PublishedView>::same(before, s.driver.published_view), s.driver.ticks_completed == ticks_before);
      EXPECT_EQ(s.driver.published_view->tick_counter, s.driver.ticks_completed);
    }
  }
  Session s = Session::new_demo();
  s.advance({1, 0});
  // 750 ms still waits here, 15 ticks' worth, so the fraction is held at 1.
  EXPECT_EQ(s.partial_tick(), 1.0f);
  s.advance({0, 25'000'000});
  s.advance({0, 0});
  s.advance({0, 0});
  s.advance({0, 0});
  // 775 ms loses 250 ms in each of three advances; the fourth finds 25 ms, too little for a tick,
  // and 25 / 50 is 0.5.
  EXPECT_FLOAT_EQ(s.partial_tick(), 0.5f);
}

TEST(DemoSession, AnOverflowingFrameSaturatesAndKeepsRunningFiveTicks) {
  Session s = Session::new_demo();
  s.advance({std::numeric_limits<std::uint64_t>::max(), 0});
  s.advance({5, 0});
  // Wrapping around would leave a few seconds here. The maximum still shows after five ticks took
  // 250 ms off, so the saturated value must hold at least that much in its nanoseconds.
  EXPECT_EQ(s.driver.accumulator.seconds, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(s.driver.ticks_completed, 10u);
  s.advance({0, 0});
  EXPECT_EQ(s.driver.ticks_completed, 15u);
}

TEST(DemoSession, WorldEventsAreStampedWithTheCounterAfterTheirTickAndBounded) {
  Session s = Session::new_demo();
  s.advance(millis(100));
  s.world_event_list.push_back(WorldEvent{0, 1.0, 2.0, 3.0});  // during the third tick
  s.advance(millis(50));
  ASSERT_EQ(s.queues.world_events.size(), 1u);
  EXPECT_EQ(s.queues.world_events.front().stamp, 3u);

  // Filling the queue drops the event stamped 3 and leaves 1000 in front; the fourth tick's event
  // then drops 1000, so 1001 leads and 4 is last.
  for (std::size_t i = 0; i < kEventQueueBound; ++i) s.queues.world_events.push(WorldEvent{1000 + i});
  s.world_event_list.push_back(WorldEvent{});
  s.advance(millis(50));
  EXPECT_EQ(s.queues.world_events.size(), kEventQueueBound);
  EXPECT_EQ(s.queues.world_events.front().stamp, 1001u);
  EXPECT_EQ(s.queues.world_events.back().stamp, 4u);
  EXPECT_EQ(s.take_world_events().size(), kEventQueueBound);
  EXPECT_TRUE(s.take_world_events().empty());
}

TEST(DemoSession, QueuesDropTheirOldestRecordAndTakesEmptyThem) {
  Session s = Session::new_demo();
  for (std::size_t i = 0; i <= kEventQueueBound; ++i) {
    bounded_sound_queue::push_owned(s.queues.sound_events, {0, 0, 0}, "sound." + std::to_string(i), 1.0f, 1.0f);
  }
  const std::vector<SoundRecord> sounds = s.take_sound_events();
  ASSERT_EQ(sounds.size(), kEventQueueBound);
  EXPECT_EQ(sounds.front().sound.view(), "sound.1");
  EXPECT_TRUE(s.take_sound_events().empty());
  EXPECT_TRUE(s.take_position_sounds().empty());
  EXPECT_TRUE(s.take_extinguish_sounds().empty());
  EXPECT_TRUE(s.take_particle_events().empty());
}

TEST(DemoSession, SettersKeepTheirValuesInRange) {
  Session s = Session::new_demo();
  s.set_sprint_window(200);
  EXPECT_EQ(s.player.sprint_window, 10);
  s.set_sprint_window(7);
  EXPECT_EQ(s.player.sprint_window, 7);

  // The rows share one session and their order matters: 0.25 is stored first, so NaN and infinity
  // show that a non-finite scale keeps the old value, while finite ones are clamped to 0 through
  // 1.
  const std::vector<std::pair<float, float>> scales = {
      {0.25f, 0.25f}, {std::nanf(""), 0.25f}, {INFINITY, 0.25f}, {-0.5f, 0.0f}, {3.0f, 1.0f}};
  for (const auto& [given, stored] : scales) {
    s.set_fov_effect_scale(given);
    EXPECT_EQ(s.fov_effect_scale, stored) << given;
  }

  const Shared<EnchantmentRegistry> data = Shared<EnchantmentRegistry>::make();
  s.set_enchantments(data);
  // Fills two cached armor results. Setting the very same registry again must still clear them, so
  // the setter cannot return early on an unchanged handle.
  s.player_phases.armor_key = 7;
  s.survival.armor_values = std::pair{1.0, 2.0};
  s.set_enchantments(data);
  EXPECT_FALSE(s.player_phases.armor_key);
  EXPECT_FALSE(s.survival.armor_values);
  EXPECT_TRUE(Shared<EnchantmentRegistry>::same(s.player.effects.damage_types, data));
  EXPECT_TRUE(Shared<EnchantmentRegistry>::same(s.enchantments, data));

  const Shared<BlockTransformer> hoe = Shared<BlockTransformer>::make();
  s.set_block_transformers(ToolKind::Hoe, hoe);
  EXPECT_TRUE(Shared<BlockTransformer>::same(*s.block_transformers[2], hoe));
  EXPECT_FALSE(s.block_transformers[0]);
}

}  // namespace
}  // namespace loam
