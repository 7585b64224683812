#include "session/game/tick/block_tick_runner.h"

#include <gtest/gtest.h>

#include <set>

#include "session/game/tick/tests/world_tick_support.h"

namespace loam {
namespace {

using testing::queue_block_tick;

struct RunnerWorld {
  testing::WorldFixture fixture{testing::small_world(2)};
  LoadedGame game;

  explicit RunnerWorld(std::function<void(testing::WorldFixture&)> build = {}) : game(make(build)) {
    game.driver.in_tick = 1;  // the runner works on the clock of the tick in progress: 1
  }
  LoadedGame make(const std::function<void(testing::WorldFixture&)>& build) {
    if (build) build(fixture);
    return testing::game_over(fixture);
  }
};

BlockTickPayload button_at(std::int32_t x) { return {{x, 5, 0}, 0, "voxelmoor:oak_button"}; }

const BlockState kPressedButton =
    testing::block("voxelmoor:oak_button", {{"face", "floor"}, {"facing", "north"}, {"powered", "true"}});
const BlockState kLitLamp = testing::block("voxelmoor:redstone_lamp", {{"lit", "true"}});

// Where the buttons that button ticks released stood, in the order of their release sounds.
std::vector<IVec3> released_buttons(const LoadedGame& game) {
  std::vector<IVec3> out;
  for (std::size_t i = 0; i < game.queues.button_sounds.size(); ++i) {
    const ButtonSound& sound = game.queues.button_sounds[i];
    if (i > 0) {
      EXPECT_GT(sound.sequence, game.queues.button_sounds[i - 1].sequence);
    }
    if (sound.pressed == 0) out.push_back(sound.position);
  }
  return out;
}

bool lit(const LoadedGame& game, const IVec3& lamp) {
  return testing::state_at(game, lamp).properties.at("lit") == "true";
}

// A lamp that a pressed button alone powers stays lit through its own tick exactly when that tick runs
// before the button's release, so the lamps tell the order across the two kinds.
TEST(BlockTickRunner, MergePathRunsByDueThenPriorityThenOrder) {
  constexpr IVec3 kPriorityLamp{2, 5, 2}, kOrderLamp{2, 5, 4}, kSharedButton{2, 5, 3};
  constexpr IVec3 kEarlyButton{10, 5, 10}, kLateButton{12, 5, 10};
  RunnerWorld w([&](testing::WorldFixture& f) {
    f.set(kPriorityLamp, kLitLamp).set(kOrderLamp, kLitLamp);
    for (const IVec3& p : {kSharedButton, kEarlyButton, kLateButton}) f.set(p, kPressedButton);
  });
  const auto button = [](const IVec3& p) { return BlockTickPayload{p, 0, "voxelmoor:oak_button"}; };
  // Priority -1 in the lamp queue runs before priority 0 in the button queue whatever the orders;
  // equal due and priority fall back to the sub-tick order across kinds; an earlier due beats both.
  queue_block_tick(w.game, BlockTickKind::Button, button(kSharedButton), 1, 0, 7);
  queue_block_tick(w.game, BlockTickKind::RedstoneLamp, {kPriorityLamp, 0, {}}, 1, -1, 9);
  queue_block_tick(w.game, BlockTickKind::RedstoneLamp, {kOrderLamp, 0, {}}, 1, 0, 3);
  queue_block_tick(w.game, BlockTickKind::Button, button(kEarlyButton), 0, 2, 99);
  queue_block_tick(w.game, BlockTickKind::Button, button(kLateButton), 2, -3, 0);  // not due yet
  block_tick_runner::run_block_ticks(w.game);
  EXPECT_EQ(released_buttons(w.game), (std::vector<IVec3>{kEarlyButton, kSharedButton}));
  EXPECT_TRUE(lit(w.game, kPriorityLamp));
  EXPECT_TRUE(lit(w.game, kOrderLamp));
  EXPECT_EQ(testing::state_at(w.game, kLateButton), kPressedButton);
  EXPECT_EQ(w.game.scheduled.queues.button.queue.size(), 1u);

  // A lamp tick after the release finds nothing powering the lamp, which goes out.
  RunnerWorld late(
      [&](testing::WorldFixture& f) { f.set(kPriorityLamp, kLitLamp).set(kSharedButton, kPressedButton); });
  queue_block_tick(late.game, BlockTickKind::Button, button(kSharedButton), 1, 0, 7);
  queue_block_tick(late.game, BlockTickKind::RedstoneLamp, {kPriorityLamp, 0, {}}, 1, 0, 9);
  block_tick_runner::run_block_ticks(late.game);
  EXPECT_FALSE(lit(late.game, kPriorityLamp));
}

TEST(BlockTickRunner, MergePathTakesAtMost65536RunnableTicks) {
  RunnerWorld w;
  for (int i = 0; i < 70000; ++i)
    queue_block_tick(w.game, BlockTickKind::Air, {{i % 16, i / 256 % 64, i / 16 % 16}, 0, {}}, 1);
  block_tick_runner::run_block_ticks(w.game);
  EXPECT_EQ(w.game.scheduled.queues.air.queue.size(), 70000u - 65536u);
  EXPECT_TRUE(w.game.scheduled.queues.air.put_back.empty());
  block_tick_runner::run_block_ticks(w.game);
  EXPECT_TRUE(w.game.scheduled.queues.air.queue.empty());
}

// A button tick that runs marks its chunk as holding scheduled ticks, whether or not a button is
// there to release; the one at x 3 has none, so running it changes no block and moves no epoch.
TEST(BlockTickRunner, UnrunnableTicksWaitUncountedUntilTheChangeEpochMoves) {
  RunnerWorld w([](testing::WorldFixture& f) {
    f.set_status({1, 0}, "voxelmoor:features");
    f.set({20, 5, 0}, kPressedButton);
  });
  queue_block_tick(w.game, BlockTickKind::Button, button_at(20), 1);
  queue_block_tick(w.game, BlockTickKind::Button, button_at(3), 1);
  block_tick_runner::run_block_ticks(w.game);
  auto& q = w.game.scheduled.queues.button;
  EXPECT_EQ(w.game.ticks.scheduled_tick_chunks, (std::set<ChunkPos>{{0, 0}}));
  EXPECT_TRUE(released_buttons(w.game).empty());
  EXPECT_TRUE(q.queue.empty());
  ASSERT_EQ(q.put_back.size(), 1u);
  EXPECT_TRUE(q.payloads.contains(NamedTickPayload{"voxelmoor:oak_button", {20, 5, 0}}));

  // The chunk becomes full, but without a change nothing looks at the put-back tick again.
  w.game.world_mut().chunks.at({1, 0}).make_mut().status = "voxelmoor:full";
  block_tick_runner::run_block_ticks(w.game);
  EXPECT_EQ(q.put_back.size(), 1u);
  ++w.game.world.change_epoch;
  block_tick_runner::run_block_ticks(w.game);
  EXPECT_TRUE(q.put_back.empty());
  EXPECT_EQ(released_buttons(w.game), (std::vector<IVec3>{{20, 5, 0}}));
}

TEST(BlockTickRunner, PutBackFrostedIceIsRetriedWhenOnlyTheSkyLightIdleFlagChanges) {
  RunnerWorld w([](testing::WorldFixture& f) {
    f.set({1, 5, 1}, testing::block("voxelmoor:frosted_ice", {{"age", "0"}}));
  });
  queue_block_tick(w.game, BlockTickKind::FrostedIce, {{1, 5, 1}, 0, {}}, 1);
  // Each run of the tick raises the ice tick flag. The sky decides whether this ice melts, so the
  // ice rules defer it.
  const auto ran = [&] {
    w.game.phases.ice_tick = 0;
    block_tick_runner::run_block_ticks(w.game);
    return w.game.phases.ice_tick == 1;
  };
  EXPECT_TRUE(ran());
  EXPECT_FALSE(ran());
  testing::leave_sky_light_work(w.game);
  EXPECT_TRUE(ran());
  EXPECT_EQ(w.game.scheduled.queues.frosted_ice.put_back.size(), 1u);
  EXPECT_EQ(testing::state_at(w.game, {1, 5, 1}), testing::block("voxelmoor:frosted_ice", {{"age", "0"}}));
}

TEST(BlockTickRunner, MergeDeferredTicksLetsALaterEntryReplaceAnEqualKey) {
  std::map<TickKey, int> put_back{{TickKey{1, 0, 0, 0}, 1}};
  std::vector<std::pair<TickKey, int>> list{
      {TickKey{1, 0, 0, 0}, 2}, {TickKey{0, 0, 0, 5}, 3}, {TickKey{1, 0, 0, 0}, 4}};
  merge_deferred_ticks(list, put_back);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(put_back, (std::map<TickKey, int>{{TickKey{0, 0, 0, 5}, 3}, {TickKey{1, 0, 0, 0}, 4}}));
}

// A block ordering over chunk (0, 0) holding the given ticks (due on the ordering's clock, base 100).
TickOrdering ordering_of(std::initializer_list<ScheduledTick> ticks) {
  TickOrdering ordering{TickStore{}, 100, {}};
  EXPECT_TRUE(ordering.store.register_container(0, 0, *ChunkTicks::load(0, 0, {})));
  EXPECT_TRUE(ordering.store.activate(0, 0, 0));
  for (const ScheduledTick& t : ticks) EXPECT_EQ(*chunk_ticks::add_tick(ordering.store, t), AddOutcome::Added);
  return ordering;
}

void press_buttons(testing::WorldFixture& f) {
  for (const std::int32_t x : {1, 2}) f.set(button_at(x).position, kPressedButton);
}

TEST(BlockTickRunner, MirrorPathRunsInTheOrderingsOrderAndKeepsIt) {
  RunnerWorld w(press_buttons);
  // The queues alone would run the button with order 1 first; the ordering has the other first.
  queue_block_tick(w.game, BlockTickKind::Button, button_at(1), 1, 0, 5);
  queue_block_tick(w.game, BlockTickKind::Button, button_at(2), 1, 0, 6);
  w.game.scheduled.block_ordering = ordering_of({
      ScheduledTick{"voxelmoor:oak_button", 101, 6, 2, 5, 0, 0},
      ScheduledTick{"voxelmoor:oak_button", 101, 5, 1, 5, 0, 0},
  });
  // Run order of the ordering is due, priority, order: order 5 then 6, as the queues.
  block_tick_runner::run_block_ticks(w.game);
  EXPECT_EQ(released_buttons(w.game), (std::vector<IVec3>{{1, 5, 0}, {2, 5, 0}}));
  EXPECT_TRUE(w.game.scheduled.block_ordering.has_value());
  EXPECT_TRUE(w.game.scheduled.queues.button.queue.empty());
  EXPECT_TRUE(w.game.scheduled.queues.button.payloads.empty());
}

TEST(BlockTickRunner, MirrorDisagreementsDropTheOrderingAndMergeInTheSameCall) {
  struct Case {
    const char* name;
    ScheduledTick mirrored;
  };
  const Case cases[] = {
      {"unclassified id", {"voxelmoor:stone", 101, 5, 1, 5, 0, 0}},
      {"no matching queue entry", {"voxelmoor:oak_button", 101, 5, 7, 5, 0, 0}},
      {"other priority", {"voxelmoor:oak_button", 101, 5, 1, 5, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerWorld w(press_buttons);
    queue_block_tick(w.game, BlockTickKind::Button, button_at(1), 1, 0, 5);
    w.game.scheduled.block_ordering = ordering_of({c.mirrored});
    block_tick_runner::run_block_ticks(w.game);
    EXPECT_FALSE(w.game.scheduled.block_ordering.has_value());
    EXPECT_EQ(released_buttons(w.game), (std::vector<IVec3>{{1, 5, 0}}));
  }
}

TEST(BlockTickRunner, WithTheOrderingATickInAChunkThatIsNotFullStaysInBoth) {
  RunnerWorld w([](testing::WorldFixture& f) {
    press_buttons(f);
    f.set_status({0, 0}, "voxelmoor:features");
  });
  queue_block_tick(w.game, BlockTickKind::Button, button_at(1), 1, 0, 5);
  w.game.scheduled.block_ordering = ordering_of({{"voxelmoor:oak_button", 101, 5, 1, 5, 0, 0}});
  block_tick_runner::run_block_ticks(w.game);
  ASSERT_TRUE(w.game.scheduled.block_ordering.has_value());
  EXPECT_EQ(w.game.scheduled.block_ordering->store.containers.at({0, 0}).size(), 1u);
  EXPECT_EQ(w.game.scheduled.queues.button.queue.size(), 1u);
  EXPECT_TRUE(released_buttons(w.game).empty());
  EXPECT_EQ(testing::state_at(w.game, {1, 5, 0}), kPressedButton);
}

TEST(BlockTickRunner, ACallWithNothingDueChangesOnlyTheRetryMarkers) {
  RunnerWorld w;
  queue_block_tick(w.game, BlockTickKind::Button, button_at(1), 5);
  w.game.scheduled.block_ordering = ordering_of({{"voxelmoor:oak_button", 105, 0, 1, 5, 0, 0}});
  w.game.world.change_epoch = 42;
  block_tick_runner::run_block_ticks(w.game);
  ASSERT_TRUE(w.game.scheduled.block_ordering.has_value());
  EXPECT_EQ(w.game.scheduled.block_ordering->store.containers.at({0, 0}).size(), 1u);
  EXPECT_EQ(w.game.scheduled.queues.button.queue.size(), 1u);
  for (const auto& marker : w.game.phases.retry_markers) EXPECT_EQ(marker, 42u);
  EXPECT_EQ(std::get<0>(*w.game.phases.frosted_ice_marker), 42u);
}

TEST(BlockTickRunner, ADeferralOnTheMirrorPathDropsTheOrdering) {
  // The lamp's western neighbour lies outside the world: its power cannot be read.
  RunnerWorld w([](testing::WorldFixture& f) {
    f.set({0, 5, 0}, testing::block("voxelmoor:redstone_lamp", {{"lit", "true"}}));
  });
  queue_block_tick(w.game, BlockTickKind::RedstoneLamp, {{0, 5, 0}, 0, {}}, 1, 0, 5);
  w.game.scheduled.block_ordering = ordering_of({{"voxelmoor:redstone_lamp", 101, 5, 0, 5, 0, 0}});
  block_tick_runner::run_block_ticks(w.game);
  EXPECT_FALSE(w.game.scheduled.block_ordering.has_value());
  EXPECT_EQ(w.game.scheduled.queues.redstone_lamp.put_back.size(), 1u);
  EXPECT_EQ(testing::state_at(w.game, {0, 5, 0}).properties.at("lit"), "true");
}

TEST(BlockTickRunnerDeath, AKindBeyondTheTableIsABrokenInvariant) {
  RunnerWorld w;
  DueTick tick{TickKey{}, static_cast<BlockTickKind>(9), {}};
  DueTickContext context(w.game);
  EXPECT_DEATH(block_tick_runner::run_due_tick(context, tick),
               "internal error: entered unreachable code: all block tick kinds are handled");
}

}  // namespace
}  // namespace loam
