/*
 * Runs due block ticks against scripted block rules and checks what ran, in what order, and what
 * stayed behind. Tests that set no block ordering cover the merge of the per-kind queues. Those
 * that install one cover the mirror path, where ordering and queues must agree or the ordering is
 * dropped. A deferred tick moves to its kind's `put_back` and waits there for a change that makes
 * a retry worthwhile.
 */
#include "session/residency/block_tick_runner.h"

#include <gtest/gtest.h>

#include "session/residency/tests/world_tick_support.h"

namespace loam {
namespace {

using testing::queue_block_tick;
using testing::ScriptedBlockRules;

// Members are initialised in declaration order, so `fixture` exists by the time `make` lets
// `build` alter it and creates the game from it. Blocks and chunk statuses set by `build` are
// therefore in place before the game starts.
struct RunnerWorld {
  testing::WorldFixture fixture{testing::small_world(2)};
  LoadedGame game;
  ScriptedBlockRules* rules = nullptr;

  explicit RunnerWorld(std::function<void(testing::WorldFixture&)> build = {}) : game(make(build)) {
    rules = &testing::install_scripted<ScriptedBlockRules>(game.services.blocks);
    game.driver.in_tick = 1;  // the runner works on the clock of the tick in progress: 1
  }
  LoadedGame make(const std::function<void(testing::WorldFixture&)>& build) {
    if (build) build(fixture);
    return testing::game_over(fixture);
  }
};

// The log shows the x coordinate after the "@", so ticks with different x values can be told
// apart.
BlockTickPayload button_at(std::int32_t x) { return {{x, 5, 0}, 0, "voxelmoor:oak_button"}; }

TEST(BlockTickRunner, MergePathRunsByDueThenPriorityThenOrder) {
  RunnerWorld w([](testing::WorldFixture& f) {
    for (int x = 0; x < 4; ++x) f.set({x, 5, 2}, testing::block("voxelmoor:redstone_lamp", {{"lit", "true"}}));
  });
  // Priority -1 in the lamp queue runs before priority 0 in the button queue; equal due and priority
  // fall back to the sub-tick order across kinds.
  queue_block_tick(w.game, BlockTickKind::Button, button_at(1), 1, 0, 7);
  queue_block_tick(w.game, BlockTickKind::RedstoneLamp, {{2, 5, 2}, 0, {}}, 1, -1, 9);
  queue_block_tick(w.game, BlockTickKind::RedstoneLamp, {{3, 5, 2}, 0, {}}, 1, 0, 3);
  queue_block_tick(w.game, BlockTickKind::Button, button_at(0), 0, 2, 99);
  queue_block_tick(w.game, BlockTickKind::Button, button_at(9), 2, -3, 0);  // not due yet
  w.game.run_block_ticks();
  // The button at 0 is due at 0 and leads despite priority 2 and order 99. Of the ticks due at 1,
  // lamp 2 has the lowest priority number; lamp 3 and button 1 tie there, and order 3 comes before
  // 7.
  EXPECT_EQ(w.rules->log,
            (std::vector<std::string>{"voxelmoor:oak_button@0", "lamp@2", "lamp@3", "voxelmoor:oak_button@1"}));
  EXPECT_EQ(w.game.scheduled.queues.button.queue.size(), 1u);
}

TEST(BlockTickRunner, MergePathTakesAtMost65536RunnableTicks) {
  RunnerWorld w;
  // Positions repeat after 16 * 16 * 64 = 16384 ticks, so many entries share a position and still
  // count one by one.
  for (int i = 0; i < 70000; ++i)
    queue_block_tick(w.game, BlockTickKind::Air, {{i % 16, i / 256 % 64, i / 16 % 16}, 0, {}}, 1);
  w.game.run_block_ticks();
  // The 4464 ticks over the limit stay in the queue rather than moving to `put_back`, so the next
  // run takes them without any change in the world.
  EXPECT_EQ(w.game.scheduled.queues.air.queue.size(), 70000u - 65536u);
  EXPECT_TRUE(w.game.scheduled.queues.air.put_back.empty());
  w.game.run_block_ticks();
  EXPECT_TRUE(w.game.scheduled.queues.air.queue.empty());
}

TEST(BlockTickRunner, UnrunnableTicksWaitUncountedUntilTheChangeEpochMoves) {
  RunnerWorld w([](testing::WorldFixture& f) { f.set_status({1, 0}, "voxelmoor:features"); });
  // x 20 lies in chunk (1, 0), which is not full, while x 3 lies in chunk (0, 0).
  queue_block_tick(w.game, BlockTickKind::Button, button_at(20), 1);
  queue_block_tick(w.game, BlockTickKind::Button, button_at(3), 1);
  w.game.run_block_ticks();
  auto& q = w.game.scheduled.queues.button;
  EXPECT_EQ(w.rules->log, std::vector<std::string>{"voxelmoor:oak_button@3"});
  EXPECT_TRUE(q.queue.empty());
  ASSERT_EQ(q.put_back.size(), 1u);
  // The payload record stays while the tick waits, even though its queue entry has moved.
  EXPECT_TRUE(q.payloads.contains(NamedTickPayload{"voxelmoor:oak_button", {20, 5, 0}}));

  // The chunk becomes full, but without a change nothing looks at the put-back tick again.
  w.game.world_mut().chunks.at({1, 0}).make_mut().status = "voxelmoor:full";
  w.game.run_block_ticks();
  EXPECT_EQ(q.put_back.size(), 1u);
  // The status was edited directly and did not move the epoch; this step is what makes the runner
  // look again.
  ++w.game.world.change_epoch;
  w.game.run_block_ticks();
  EXPECT_TRUE(q.put_back.empty());
  EXPECT_EQ(w.rules->log.back(), "voxelmoor:oak_button@20");
}

TEST(BlockTickRunner, PutBackFrostedIceIsRetriedWhenOnlyTheSkyLightIdleFlagChanges) {
  RunnerWorld w([](testing::WorldFixture& f) {
    f.set({1, 5, 1}, testing::block("voxelmoor:frosted_ice", {{"age", "0"}}));
  });
  queue_block_tick(w.game, BlockTickKind::FrostedIce, {{1, 5, 1}, 0, {}}, 1);
  w.game.run_block_ticks();  // the unavailable ice rules defer it
  EXPECT_EQ(w.rules->ice_calls, 1u);
  w.game.run_block_ticks();
  EXPECT_EQ(w.rules->ice_calls, 1u);
  // The second run saw nothing new and left the rules alone. This changes the idle flag, so the
  // third run calls them again, and the ice, deferred once more, returns to `put_back`.
  testing::leave_sky_light_work(w.game);
  w.game.run_block_ticks();
  EXPECT_EQ(w.rules->ice_calls, 2u);
  EXPECT_EQ(w.game.scheduled.queues.frosted_ice.put_back.size(), 1u);
}

TEST(BlockTickRunner, MergeDeferredTicksLetsALaterEntryReplaceAnEqualKey) {
  std::map<TickKey, int> put_back{{TickKey{1, 0, 0, 0}, 1}};
  std::vector<std::pair<TickKey, int>> list{
      {TickKey{1, 0, 0, 0}, 2}, {TickKey{0, 0, 0, 5}, 3}, {TickKey{1, 0, 0, 0}, 4}};
  // The list is applied front to back: under the key due at 1, value 2 replaces 1 and then 4
  // replaces 2, while the key due at 0 is simply added.
  merge_deferred_ticks(list, put_back);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(put_back, (std::map<TickKey, int>{{TickKey{0, 0, 0, 5}, 3}, {TickKey{1, 0, 0, 0}, 4}}));
}

// A block ordering over chunk (0, 0) holding the given ticks (due on the ordering's clock, base 100).
TickOrdering ordering_of(std::initializer_list<ScheduledTick> ticks) {
  // With base 100, game tick 1 is 101 on the ordering's clock, so a queue entry due at 1 is
  // mirrored by a tick due at 101.
  TickOrdering ordering{TickStore{}, 100, {}};
  EXPECT_TRUE(ordering.store.register_container(0, 0, *ChunkTicks::load(0, 0, {})));
  EXPECT_TRUE(ordering.store.activate(0, 0, 0));
  // Each add must count as new, so a list that repeats a tick fails here.
  for (const ScheduledTick& t : ticks) EXPECT_EQ(*chunk_ticks::add_tick(ordering.store, t), AddOutcome::Added);
  return ordering;
}

TEST(BlockTickRunner, MirrorPathRunsInTheOrderingsOrderAndKeepsIt) {
  RunnerWorld w;
  // The queues alone would run the button with order 1 first; the ordering has the other first.
  queue_block_tick(w.game, BlockTickKind::Button, button_at(1), 1, 0, 5);
  queue_block_tick(w.game, BlockTickKind::Button, button_at(2), 1, 0, 6);
  // Listed with order 6 ahead of order 5, so the run order must come from the tick fields and not
  // from the order of adding.
  w.game.scheduled.block_ordering = ordering_of({
      ScheduledTick{"voxelmoor:oak_button", 101, 6, 2, 5, 0, 0},
      ScheduledTick{"voxelmoor:oak_button", 101, 5, 1, 5, 0, 0},
  });
  // Run order of the ordering is due, priority, order: order 5 then 6, as the queues.
  w.game.run_block_ticks();
  EXPECT_EQ(w.rules->log, (std::vector<std::string>{"voxelmoor:oak_button@1", "voxelmoor:oak_button@2"}));
  EXPECT_TRUE(w.game.scheduled.block_ordering.has_value());
  // A mirrored tick that runs also leaves its queue and the payload set, which keeps the queues in
  // step with the ordering.
  EXPECT_TRUE(w.game.scheduled.queues.button.queue.empty());
  EXPECT_TRUE(w.game.scheduled.queues.button.payloads.empty());
}

TEST(BlockTickRunner, MirrorDisagreementsDropTheOrderingAndMergeInTheSameCall) {
  struct Case {
    const char* name;
    ScheduledTick mirrored;
  };
  // The queue holds a button at x 1 with order 5 and priority 0. Each case departs from it in one
  // field: the id, x 7 instead of 1, or priority 1 instead of 0.
  const Case cases[] = {
      {"unclassified id", {"voxelmoor:stone", 101, 5, 1, 5, 0, 0}},
      {"no matching queue entry", {"voxelmoor:oak_button", 101, 5, 7, 5, 0, 0}},
      {"other priority", {"voxelmoor:oak_button", 101, 5, 1, 5, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerWorld w;
    queue_block_tick(w.game, BlockTickKind::Button, button_at(1), 1, 0, 5);
    w.game.scheduled.block_ordering = ordering_of({c.mirrored});
    w.game.run_block_ticks();
    EXPECT_FALSE(w.game.scheduled.block_ordering.has_value());
    // One call both drops the ordering and falls back to the merge, so the tick still runs in this
    // game tick, and just once.
    EXPECT_EQ(w.rules->log, std::vector<std::string>{"voxelmoor:oak_button@1"});
  }
}

TEST(BlockTickRunner, WithTheOrderingATickInAChunkThatIsNotFullStaysInBoth) {
  RunnerWorld w([](testing::WorldFixture& f) { f.set_status({0, 0}, "voxelmoor:features"); });
  queue_block_tick(w.game, BlockTickKind::Button, button_at(1), 1, 0, 5);
  w.game.scheduled.block_ordering = ordering_of({{"voxelmoor:oak_button", 101, 5, 1, 5, 0, 0}});
  w.game.run_block_ticks();
  ASSERT_TRUE(w.game.scheduled.block_ordering.has_value());
  EXPECT_EQ(w.game.scheduled.block_ordering->store.containers.at({0, 0}).size(), 1u);
  // The tick waits in the queue itself, not in `put_back`, so queue and ordering still agree and
  // the ordering can stay.
  EXPECT_EQ(w.game.scheduled.queues.button.queue.size(), 1u);
  EXPECT_TRUE(w.rules->log.empty());
}

TEST(BlockTickRunner, ACallWithNothingDueChangesOnlyTheRetryMarkers) {
  RunnerWorld w;
  queue_block_tick(w.game, BlockTickKind::Button, button_at(1), 5);
  w.game.scheduled.block_ordering = ordering_of({{"voxelmoor:oak_button", 105, 0, 1, 5, 0, 0}});
  w.game.world.change_epoch = 42;
  w.game.run_block_ticks();
  ASSERT_TRUE(w.game.scheduled.block_ordering.has_value());
  EXPECT_EQ(w.game.scheduled.block_ordering->store.containers.at({0, 0}).size(), 1u);
  EXPECT_EQ(w.game.scheduled.queues.button.queue.size(), 1u);
  // The clock stands at 1 and the tick is due at 5, so nothing runs, yet the markers take on the
  // current epoch of 42.
  for (const auto& marker : w.game.phases.retry_markers) EXPECT_EQ(marker, 42u);
  // The frosted ice marker is a tuple with the epoch as its first element.
  EXPECT_EQ(std::get<0>(*w.game.phases.frosted_ice_marker), 42u);
}

TEST(BlockTickRunner, ADeferralOnTheMirrorPathDropsTheOrdering) {
  // The lamp's western neighbour lies outside the world: its power cannot be read.
  RunnerWorld w([](testing::WorldFixture& f) {
    f.set({0, 5, 0}, testing::block("voxelmoor:redstone_lamp", {{"lit", "true"}}));
  });
  queue_block_tick(w.game, BlockTickKind::RedstoneLamp, {{0, 5, 0}, 0, {}}, 1, 0, 5);
  w.game.scheduled.block_ordering = ordering_of({{"voxelmoor:redstone_lamp", 101, 5, 0, 5, 0, 0}});
  w.game.run_block_ticks();
  EXPECT_FALSE(w.game.scheduled.block_ordering.has_value());
  // The deferred lamp tick has left its queue for `put_back` while the ordering had it as pending
  // in the queue, so the two no longer match.
  EXPECT_EQ(w.game.scheduled.queues.redstone_lamp.put_back.size(), 1u);
  // A deferred tick changes no block, so the lamp is still lit.
  EXPECT_EQ(testing::state_at(w.game, {0, 5, 0}).properties.at("lit"), "true");
}

TEST(BlockTickRunnerDeath, AKindBeyondTheTableIsABrokenInvariant) {
  RunnerWorld w;
  // Kind 9 is one past the nine block kinds, which are numbered from 0 to 8.
  DueTick tick{TickKey{}, 9, {}};
  EXPECT_DEATH(block_tick_runner::run_due_tick(w.game, tick),
               "internal error: entered unreachable code: all block tick kinds are handled");
}

}  // namespace
}  // namespace loam
