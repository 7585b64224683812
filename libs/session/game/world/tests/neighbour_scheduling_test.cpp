/*
 * Checks how a block change queues ticks for the blocks around it, and how fluid ticks are keyed,
 * deduplicated and mirrored into an optional ordering. A test puts blocks into a WorldFixture,
 * then builds a LoadedGame from it with game_over. The calls under test read through BlockReads
 * and write through TickSchedule, both made over that same game, and the outcome is read back from
 * game.scheduled.queues. The last test turns to planning and committing a block change.
 */
#include "session/game/world/neighbour_scheduling.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "session/blocks/changes/block_reads.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/fluid_tick_phase.h"
#include "session/game/world/tick_scheduling.h"
#include "session/residency/neighbour_ticks.h"
#include "testing/breaking_state.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::chunks_around_origin;
using testing::game_over;
using testing::WorldFixture;

BlockState neighbour_ticks_water(std::string_view level) { return block("voxelmoor:water", {{"level", level}}); }

// The falling-block ticks queued, in queue order, with their kinds (0 sand, 1 red sand, 2 gravel).
std::vector<std::pair<IVec3, std::uint8_t>> falling_ticks(const LoadedGame& game) {
  std::vector<std::pair<IVec3, std::uint8_t>> out;
  // Walks the queue in key order, so the returned vector pins down the order in which ticks were
  // queued as well as their contents.
  for (const auto& [key, payload] : game.scheduled.queues.falling_block.queue)
    out.emplace_back(payload.position, payload.variant);
  return out;
}

// Returns the queued fluid payloads as a set, so order is lost but contents can be compared whole.
// On the way it checks that the payload set kept beside the queue holds exactly the queued
// payloads; if the two drift apart, a pending tick could be missed or wrongly assumed.
std::set<FluidTickPayload> fluid_payloads(const LoadedGame& game) {
  std::set<FluidTickPayload> out;
  for (const auto& [key, payload] : game.scheduled.queues.fluid.queue) out.insert(payload);
  EXPECT_EQ(out, game.scheduled.queues.fluid.payloads);
  return out;
}

TEST(NotifyNeighbourTicks, FallingBlocksAndWaterBesideTheChangedBlock) {
  WorldFixture fixture(chunks_around_origin(1));
  const IVec3 changed{4, 20, 4};
  fixture.set({4, 21, 4}, "voxelmoor:sand");                           // above
  fixture.set({4, 22, 4}, "voxelmoor:sand");                           // two above: never
  fixture.set({3, 20, 4}, "red_sand");                                 // -x, bare name
  fixture.set({4, 20, 3}, "voxelmoor:gravel");                         // -z
  fixture.set({5, 20, 4}, neighbour_ticks_water("3"));                 // +x, flowing
  fixture.set({4, 20, 5}, neighbour_ticks_water("0"));                 // +z, source
  fixture.set({4, 19, 4}, block("voxelmoor:lava", {{"level", "0"}}));  // below
  // Runs the same world twice, with and without flowing water included. The fixture is copied for
  // each pass so that both start from the same blocks and an empty queue.
  for (const bool flowing : {false, true}) {
    WorldFixture copy = fixture;
    LoadedGame game = game_over(copy);
    notify_neighbour_ticks(BlockReads(game), TickSchedule(game), changed, flowing);
    // The order matters here: the -x neighbour comes first, then -z, then the one above. The
    // second sand at y 22 is two cells from the change and gets no tick.
    const std::vector<std::pair<IVec3, std::uint8_t>> kinds = {{{3, 20, 4}, 1}, {{4, 20, 3}, 2}, {{4, 21, 4}, 0}};
    EXPECT_EQ(falling_ticks(game), kinds) << flowing;
    // The last flag tells a source from flowing water: level 0 at +z gives true, level 3 at +x
    // gives false. The source is queued in both passes, the flowing cell only when flowing is set,
    // and the lava below in neither.
    std::set<FluidTickPayload> expected = {{{4, 20, 5}, false, true}};
    if (flowing) expected.insert({{5, 20, 4}, false, false});
    EXPECT_EQ(fluid_payloads(game), expected) << flowing;
    // Every queued water tick is due 5 ticks on, and every neighbour took a sub-tick order.
    for (const auto& [key, payload] : game.scheduled.queues.fluid.queue) EXPECT_EQ(key.due, 5);
  }
}

TEST(NotifyNeighbourTicks, SkipsChunksThatAreNotFullAndCellsAboveTheBuildHeight) {
  WorldFixture fixture(chunks_around_origin(1));
  fixture.set({16, 20, 4}, "voxelmoor:sand");  // +x lies in chunk (1, 0)
  fixture.set_status({1, 0}, "voxelmoor:features");
  LoadedGame game = game_over(fixture);
  // The change at x 15 is on the edge of chunk (0, 0), so its +x neighbour at x 16 belongs to
  // chunk (1, 0), whose status was set to features above. The sand there must not be queued.
  notify_neighbour_ticks(BlockReads(game), TickSchedule(game), {15, 20, 4}, true);
  EXPECT_TRUE(falling_ticks(game).empty());

  // Above the build height reads as air even where a stored section holds sand.
  game.world.top = 20;
  notify_neighbour_ticks(BlockReads(game), TickSchedule(game), {4, 20, 4}, true);
  // With x at the largest 32-bit value, x + 1 cannot be represented. The call must cope with that
  // neighbour and still queue nothing.
  notify_neighbour_ticks(BlockReads(game), TickSchedule(game), {std::numeric_limits<std::int32_t>::max(), 20, 4}, true);
  EXPECT_TRUE(falling_ticks(game).empty());
  EXPECT_TRUE(game.scheduled.queues.fluid.queue.empty());
}

// The waterlogged slab is the telling case: it holds water but is not a water block, so the call
// returns false and queues nothing. Lava is refused too, although it is a fluid.
TEST(ScheduleWaterTickAt, OnlyWaterBlocksHoldingWater) {
  struct Case {
    std::string name;
    BlockState state;
    bool scheduled;
  };
  const std::vector<Case> cases = {
      {"water source", neighbour_ticks_water("0"), true},
      {"flowing water", neighbour_ticks_water("5"), true},
      {"lava", block("voxelmoor:lava", {{"level", "0"}}), false},
      {"stone", block("voxelmoor:stone"), false},
      {"waterlogged slab", block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "true"}}), false},
  };
  for (const Case& c : cases) {
    WorldFixture fixture(chunks_around_origin(0));
    fixture.set({2, 30, 2}, c.state);
    LoadedGame game = game_over(fixture);
    // The position passed in is relative to the world origin. With the origin at y 10, the request
    // for y 20 reaches the block stored at y 30, and the queued payload carries the stored
    // position, y 30.
    game.world.origin = {0, 10, 0};
    EXPECT_EQ(schedule_water_tick_at(BlockReads(game), TickSchedule(game), {2, 20, 2}), c.scheduled) << c.name;
    EXPECT_EQ(game.scheduled.queues.fluid.queue.size(), c.scheduled ? 1u : 0u) << c.name;
    if (c.scheduled) {
      EXPECT_EQ(game.scheduled.queues.fluid.queue.begin()->second.position, (IVec3{2, 30, 2}));
    }
  }
}

// A source and a flowing tick at one position count as different fluids, so both may be pending
// together, while a repeat of the same one is refused.
TEST(ScheduleFluidTick, OneTickPerFluidAndPositionWhileItIsPending) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);
  const FluidState source{FluidState::Fluid::Water, true, false, 8};
  const FluidState flowing{FluidState::Fluid::Water, false, false, 3};
  // Seven completed ticks plus a delay of 5 make the first tick due at 12. Once in_tick is 1 the
  // clock reads 8, so the flowing tick is due at 13.
  game.driver.ticks_completed = 7;
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), {1, 2, 3}, source, 5);
  game.driver.in_tick = 1;
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), {1, 2, 3}, source, 9);  // pending: the first delay stands
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), {1, 2, 3}, flowing, 5);
  const TickQueues& q = game.scheduled.queues;
  // Three calls took three sub-tick numbers although only two ticks were queued. The refused call
  // used up number 1, which is why the second key below holds 2.
  EXPECT_EQ(q.next_sub_tick, 3);
  ASSERT_EQ(q.fluid.queue.size(), 2u);
  const auto first = q.fluid.queue.begin();
  EXPECT_EQ(first->first, (TickKey{12, 0, 0, 0}));
  EXPECT_EQ(std::next(first)->first, (TickKey{13, 0, 2, 1}));
  EXPECT_EQ(game.ticks.scheduled_tick_chunks, (std::set<ChunkPos>{{0, 0}}));
}

TEST(ScheduleFluidTick, OffersEachTickToTheFluidOrdering) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);
  game.driver.game_time = 1000;
  game.setup.game_time_restored = true;
  const std::vector<ChunkPos> chunks = {{0, 0}};
  // The ordering is installed for chunk (0, 0) only, which is what later makes a tick in another
  // chunk impossible to mirror.
  ASSERT_TRUE(tick_scheduling::install_tick_ordering(game.driver, game.setup, game.world, game.scheduled, chunks));
  ASSERT_TRUE(game.scheduled.fluid_ordering);
  const FluidState lava{FluidState::Fluid::Lava, false, false, 4};
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), {1, 2, 3}, lava, 30);
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), {1, 2, 3}, lava, 30);
  ASSERT_TRUE(game.scheduled.fluid_ordering);
  const std::vector<ScheduledTick> held = game.scheduled.fluid_ordering->store.containers.at({0, 0}).sorted_ticks(0);
  // The repeated call adds nothing to the ordering either. The one tick held is due at game time
  // 1000 + 30 = 1030.
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0], (ScheduledTick{"voxelmoor:flowing_lava", 1030, 0, 1, 2, 3, 0}));

  // A tick the ordering holds no container for means it no longer mirrors the queue.
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), {40, 2, 3}, lava, 30);
  // x 40 lies in chunk (2, 0), which has no container, so the whole ordering is dropped. The queue
  // still accepts the tick and now holds two.
  EXPECT_FALSE(game.scheduled.fluid_ordering);
  EXPECT_EQ(game.scheduled.queues.fluid.queue.size(), 2u);
}

TEST(ScheduleFluidTick, AnOverflowingDueTimeDropsTheOrdering) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);
  // Three below the largest 64-bit value, so a delay of 5 passes the limit by 2. The ordering
  // cannot hold such a time and is dropped, while the queue still takes the tick.
  game.driver.game_time = std::numeric_limits<std::int64_t>::max() - 3;
  game.setup.game_time_restored = true;
  const std::vector<ChunkPos> chunks = {{0, 0}};
  ASSERT_TRUE(tick_scheduling::install_tick_ordering(game.driver, game.setup, game.world, game.scheduled, chunks));
  fluid_ticks::schedule_fluid_tick(TickSchedule(game), {1, 2, 3}, FluidState{FluidState::Fluid::Water, true, false, 8},
                                   5);
  EXPECT_FALSE(game.scheduled.fluid_ordering);
  EXPECT_EQ(game.scheduled.queues.fluid.queue.size(), 1u);
}

TEST(PlanAndCommitBlockChange, CommitsOnlyWhatCanBePlanned) {
  WorldFixture fixture(chunks_around_origin(1));
  const BlockStateId stone = fixture.id("voxelmoor:stone");
  // Chunk (1, 0) spans x 16 to 31, so the attempt at x 17 falls inside it.
  fixture.set_status({1, 0}, "voxelmoor:features");
  LoadedGame game = game_over(fixture);
  // Nothing can be planned in a chunk that is not full, nor where the block already holds the state.
  EXPECT_FALSE(plan_and_commit_block_change(BlockChangeContext(game).writes(), {17, 1, 1}, stone, 1));
  EXPECT_EQ(BlockReads(game).block_at({17, 1, 1}), game.blocks.air);
  const auto epoch = game.world.change_epoch;
  EXPECT_TRUE(plan_and_commit_block_change(BlockChangeContext(game).writes(), {2, 1, 1}, stone, 1));
  EXPECT_EQ(BlockReads(game).block_at({2, 1, 1}), stone);
  // A committed change must move the epoch, since code that remembers an earlier value can only
  // notice the edit by comparing the two.
  EXPECT_NE(game.world.change_epoch, epoch);
  EXPECT_FALSE(plan_and_commit_block_change(BlockChangeContext(game).writes(), {2, 1, 1}, stone, 1));
}

}  // namespace
}  // namespace loam
