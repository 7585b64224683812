/*
 * Requests block ticks through a TickSchedule and checks the two records each request reaches: the
 * queues in game.scheduled.queues, and the optional per-chunk mirror in
 * game.scheduled.block_ordering. The queues carry on without the mirror, while the mirror is
 * dropped once its answer differs from theirs. A test that reads the mirror first installs an
 * empty ordering and loads chunk 0, 0 into it.
 */
#include "session/game/world/block_tick_scheduling.h"

#include <gtest/gtest.h>

#include "session/game/state/loaded_game.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::BlockGameFixture;

// Dereferences the optional ordering without a check, so a caller must first assert that it is
// still there.
std::size_t container_ticks(const LoadedGame& game) {
  std::size_t n = 0;
  for (const auto& [pos, chunk] : game.scheduled.block_ordering->store.containers) n += chunk.sorted_ticks(0).size();
  return n;
}

TEST(BlockTicks, RepeatedRequestSpendsASequenceNumberAndMirrorsAsAlreadyPending) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  game.scheduled.block_ordering = TickOrdering{TickStore{}, 0, {}};
  ASSERT_TRUE(game.scheduled.block_ordering->load_chunk(0, 0, 0, {}));
  schedule_block_tick_of_kind(TickSchedule(game), {0, 40, 0}, 0);
  schedule_block_tick_of_kind(TickSchedule(game), {0, 40, 0}, 0);
  const TickQueues& q = game.scheduled.queues;
  // The first request takes number 0 and the repeated one takes number 1, so the next is 2,
  // although the insertion counter moved once and one entry is queued.
  EXPECT_EQ(q.next_sub_tick, 2);
  EXPECT_EQ(q.insertion_counter, 1u);
  ASSERT_EQ(q.falling_block.queue.size(), 1u);
  EXPECT_EQ(q.falling_block.queue.begin()->first, (TickKey{2, 0, 0, 0}));
  ASSERT_TRUE(game.scheduled.block_ordering.has_value()) << "the container agreed both times";
  EXPECT_EQ(container_ticks(game), 1u);
  EXPECT_TRUE(game.ticks.scheduled_tick_chunks.contains({0, 0}));
}

TEST(BlockTicks, FallingKindsAreSeparateKeys) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  schedule_block_tick_of_kind(TickSchedule(game), {0, 40, 0}, 0);
  schedule_block_tick_of_kind(TickSchedule(game), {0, 40, 0}, 2);
  EXPECT_EQ(game.scheduled.queues.falling_block.queue.size(), 2u);
}

TEST(BlockTicks, DisagreeingContainerIsDroppedWhileTheQueuesGoOn) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  game.scheduled.block_ordering = TickOrdering{TickStore{}, 0, {}};
  ASSERT_TRUE(game.scheduled.block_ordering->load_chunk(0, 0, 0, {}));
  // The payload goes in without a queue entry, so the queues take the next request for a repeat
  // while the empty container would accept it. That difference makes the mirror go away.
  game.scheduled.queues.leaves.payloads.insert(NamedTickPayload{"voxelmoor:oak_leaves", {0, 40, 0}});
  schedule_leaves_tick(TickSchedule(game), {0, 40, 0}, "voxelmoor:oak_leaves");
  EXPECT_FALSE(game.scheduled.block_ordering.has_value());
  schedule_leaves_tick(TickSchedule(game), {1, 40, 0}, "voxelmoor:oak_leaves");
  // The request at x 0 was refused as a repeat, so the single entry is the one at x 1.
  EXPECT_EQ(game.scheduled.queues.leaves.queue.size(), 1u);
  EXPECT_FALSE(game.scheduled.block_ordering.has_value()) << "stays unavailable";
}

TEST(BlockTicks, FamiliesUseTheirNamesAndDelays) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  game.scheduled.block_ordering = TickOrdering{TickStore{}, 0, {}};
  ASSERT_TRUE(game.scheduled.block_ordering->load_chunk(0, 0, 0, {}));
  schedule_soil_tick(TickSchedule(game), {0, 40, 0}, SoilKind::Farmland);
  schedule_redstone_lamp_tick(TickSchedule(game), {1, 40, 0});
  const TickQueues& q = game.scheduled.queues;
  // Two requests made at tick 0 show their delays directly: farmland is due at 1 and the lamp at
  // 4. The farmland payload ends in 1, the kind that marks it in its queue.
  EXPECT_EQ(q.farmland_path.queue.begin()->first.due, 1);
  EXPECT_EQ(q.farmland_path.queue.begin()->second, (VariantTickPayload{{0, 40, 0}, 1}));
  EXPECT_EQ(q.redstone_lamp.queue.begin()->first.due, 4);
  std::vector<std::string> names;
  for (const ScheduledTick& t : game.scheduled.block_ordering->store.containers.at({0, 0}).sorted_ticks(0))
    names.push_back(t.id);
  EXPECT_EQ(names, (std::vector<std::string>{"voxelmoor:farmland", "voxelmoor:redstone_lamp"}));
}

TEST(BlockTicks, OverflowingPositionSchedulesNothing) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  // Origin x 2147483647 plus 1 does not fit in 32 bits. The request ends before it takes a
  // sequence number, so the counter stays at 0.
  game.world.origin = {2147483647, 0, 0};
  schedule_block_tick_of_kind(TickSchedule(game), {1, 40, 0}, 0);
  EXPECT_TRUE(game.scheduled.queues.falling_block.queue.empty());
  EXPECT_EQ(game.scheduled.queues.next_sub_tick, 0);
}

}  // namespace
}  // namespace loam
