/*
 * Checks how saved and newly scheduled ticks enter the per-kind queues, and how the optional
 * orderings that mirror those queues are installed, kept in step or dropped. Building a game fills
 * the queues from the saved records. After the game time is set, install_tick_ordering rebuilds
 * the order from the same records and keeps an ordering only where it agrees with the queues.
 * Block and fluid orderings stand apart, so one can be dropped while the other remains.
 */
#include "session/game/world/tick_scheduling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/game/state/loaded_game.h"
#include "session/game/state/restore.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/residency/tick_queues.h"

namespace loam {
namespace {

using testing::chunks_around_origin;
using testing::game_over;
using testing::WorldFixture;

// The height is fixed at 64, so the two coordinates are x and z. The chunk is not derived here:
// callers must file the record under the chunk that contains it.
TickRecord saved(std::string id, std::int32_t x, std::int32_t z, std::int32_t delay = 0, std::int32_t priority = 0) {
  return TickRecord{std::move(id), x, 64, z, delay, priority};
}

// Gives an empty string on success, so comparing it with an expected message also fails when a
// call succeeds by mistake.
std::string scheduled_ticks_error_of(const auto& r) { return r ? "" : r.error().to_string(); }

// A match holds the kind, a number within that kind and, for buttons and leaves, the full id. Most
// bare names here gain the namespace, so "oak_button" comes back with it, but frosted_ice and
// redstone_lamp do not match without it. A foreign namespace is no match.
TEST(TickQueues, ClassifyTickBlockInItsOrder) {
  struct Case {
    std::string_view id;
    std::optional<TickKindMatch> kind;
  };
  const std::vector<Case> cases = {
      {"sand", TickKindMatch{BlockTickKind::FallingBlock, 0, {}}},
      {"voxelmoor:gravel", TickKindMatch{BlockTickKind::FallingBlock, 2, {}}},
      {"oak_button", TickKindMatch{BlockTickKind::Button, 0, "voxelmoor:oak_button"}},
      {"flowering_azalea_leaves", TickKindMatch{BlockTickKind::Leaves, 0, "voxelmoor:flowering_azalea_leaves"}},
      {"voxelmoor:cave_air", TickKindMatch{BlockTickKind::Air, 1, {}}},
      {"voxelmoor:frosted_ice", TickKindMatch{BlockTickKind::FrostedIce, 0, {}}},
      {"frosted_ice", std::nullopt},
      {"redstone_lamp", std::nullopt},
      {"voxelmoor:calibrated_sculk_sensor", TickKindMatch{BlockTickKind::SculkSensor, 1, {}}},
      {"bubble_column", TickKindMatch{BlockTickKind::WaterOrBubbleColumn, 1, {}}},
      {"voxelmoor:farmland", TickKindMatch{BlockTickKind::FarmlandOrPath, 1, {}}},
      {"voxelmoor:stone", std::nullopt},
      {"other:sand", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_tick_block(c.id), c.kind) << c.id;
}

// Records keep their place in the saved list through negative order numbers: with five records,
// index 0 gets 0 - 5 = -5 and index 4 gets -1. Unsupported records take up a number too, since the
// stone at index 3 is part of that count.
TEST(TickQueues, ConstructionRestoresSavedTicksIntoTheirQueues) {
  WorldFixture fixture(chunks_around_origin(1));
  fixture.world().block_ticks[ChunkPos{0, 0}] = {
      saved("sand", 1, 1, 5, 7),         saved("frosted_ice", 2, 2, 1), saved("voxelmoor:frosted_ice", 2, 2, 3),
      saved("voxelmoor:stone", 3, 3, 1), saved("sand", 1, 1, 5, -9),
  };
  fixture.world().fluid_ticks[ChunkPos{-1, 0}] = {saved("water", -3, 2, 5), saved("voxelmoor:stone", -3, 3, 1),
                                                  saved("flowing_lava", -4, 2, 2), saved("honey", -4, 4, 2)};
  LoadedGame game = game_over(fixture);
  const TickQueues& q = game.scheduled.queues;

  ASSERT_EQ(q.falling_block.queue.size(), 2u);  // the same position twice gives two entries
  const auto& first = *q.falling_block.queue.begin();
  // Saved priorities are clamped to the range -3 to 3, so -9 becomes -3 and 7 becomes 3. Both sand
  // ticks are due at 5, and priority is compared before order, which puts the later record first.
  EXPECT_EQ(first.first.priority, -3);
  EXPECT_EQ(first.first.order, -1);
  EXPECT_EQ(std::next(q.falling_block.queue.begin())->first.priority, 3);
  EXPECT_EQ(std::next(q.falling_block.queue.begin())->first.order, -5);
  EXPECT_EQ(std::next(q.falling_block.queue.begin())->first.due, 5);

  ASSERT_EQ(q.frosted_ice.queue.size(), 1u);  // the same position twice gives one
  // Order -4 is index 1, so the first of the two frosted ice records was kept. It is the one with
  // the bare id, which the queue takes although classify_tick_block does not match it.
  EXPECT_EQ(q.frosted_ice.queue.begin()->first.order, -4);

  ASSERT_EQ(q.fluid.queue.size(), 2u);
  // The two flags tell the fluids apart: plain water is stored as false, true and flowing lava as
  // true, false.
  EXPECT_TRUE(q.fluid.payloads.contains(FluidTickPayload{{-3, 64, 2}, false, true}));
  EXPECT_TRUE(q.fluid.payloads.contains(FluidTickPayload{{-4, 64, 2}, true, false}));
  // Only the fluid records are reported, stone and honey making two. The unsupported block record
  // in chunk (0, 0) is left out without a message.
  ASSERT_EQ(game.messages.diagnostics.size(), 1u);
  EXPECT_EQ(game.messages.diagnostics[0], "chunk -1, 0: 2 unsupported saved fluid ticks were not simulated");
  // Lists only chunks that had saved ticks, not the whole 3 x 3 area.
  EXPECT_EQ(game.ticks.restored_tick_chunks, (std::set<ChunkPos>{{-1, 0}, {0, 0}}));
}

// While a tick is running, the delay counts from the tick after the completed ones: 10 completed,
// plus 1 for the running tick, plus delay 4 gives 15.
TEST(TickQueues, RestoresDuringATickCountFromTheNextTick) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  game.driver.ticks_completed = 10;
  game.driver.in_tick = 1;
  const std::vector<TickRecord> list{saved("voxelmoor:redstone_lamp", 1, 1, 4)};
  tick_scheduling::restore_redstone_lamp_ticks(game.driver, game.scheduled, game.ticks, list);
  EXPECT_EQ(game.scheduled.queues.redstone_lamp.queue.begin()->first.due, 15);
}

// Scheduling takes origin-relative positions and stores absolute ones: x 1 with origin 16 becomes
// 17, in chunk (1, 0). A second request for the same position does not move the first, so the due
// tick stays 20.
TEST(TickQueues, FrostedIceIsScheduledOncePerPosition) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture, testing::placement_at(0.5f, 64.0f, 0.5f), IVec3{16, 0, 0});
  schedule_frosted_ice_tick(TickSchedule(game), {1, 64, 2}, 20);
  schedule_frosted_ice_tick(TickSchedule(game), {1, 64, 2}, 40);
  const TickQueues& q = game.scheduled.queues;
  ASSERT_EQ(q.frosted_ice.queue.size(), 1u);
  EXPECT_EQ(q.frosted_ice.queue.begin()->second, (IVec3{17, 64, 2}));
  EXPECT_EQ(q.frosted_ice.queue.begin()->first.due, 20);
  // The rejected duplicate still used up a number, so the counter is 2 with one entry queued.
  EXPECT_EQ(q.next_sub_tick, 2);
  EXPECT_TRUE(game.ticks.scheduled_tick_chunks.contains(ChunkPos{1, 0}));
  // INT32_MAX + 16 does not fit in a coordinate, so the request is dropped and the queue keeps its
  // size.
  schedule_frosted_ice_tick(TickSchedule(game), {INT32_MAX, 0, 0}, 1);
  EXPECT_EQ(q.frosted_ice.queue.size(), 1u);
}

// A 3x3-chunk world with saved block and fluid ticks in several chunks.
void fill_ticks(WorldFixture& fixture, bool unsupported_block) {
  // The records add up to three supported block ticks and three fluid ticks. The optional repeater
  // goes into a chunk of its own, so the other lists are the same in both variants.
  LoadedWorld& w = fixture.world();
  w.block_ticks[ChunkPos{0, 0}] = {saved("sand", 1, 1, 3), saved("voxelmoor:oak_leaves", 2, 2, 1, 2)};
  w.block_ticks[ChunkPos{1, -1}] = {saved("voxelmoor:frosted_ice", 17, -10, 4)};
  if (unsupported_block) w.block_ticks[ChunkPos{-1, 1}] = {saved("voxelmoor:repeater", -5, 20, 2)};
  w.fluid_ticks[ChunkPos{0, 0}] = {saved("water", 4, 4, 5), saved("voxelmoor:flowing_lava", 5, 5, 30)};
  w.fluid_ticks[ChunkPos{-1, -1}] = {saved("flowing_water", -2, -2, 5)};
}

// Taken from the keys of the resident chunk map, so each chunk appears exactly once, which is what
// the install demands.
std::vector<ChunkPos> scheduled_ticks_all_chunks(const LoadedGame& game) {
  std::vector<ChunkPos> out;
  for (const auto& entry : game.world.world->chunks) out.push_back(entry.first);
  return out;
}

// Walks through the refusals before the successful install. A refused call leaves nothing behind,
// or the valid call after it would be told that an ordering is already installed.
TEST(TickOrdering, InstallVerifiesBothOrderings) {
  WorldFixture fixture(chunks_around_origin(1));
  fill_ticks(fixture, false);
  LoadedGame game = game_over(fixture);
  EXPECT_EQ(scheduled_ticks_error_of(tick_scheduling::install_tick_ordering(
                game.driver, game.setup, game.world, game.scheduled, scheduled_ticks_all_chunks(game))),
            "saved tick ordering must be initialized after game time and before simulation");
  ASSERT_TRUE(restore::set_game_time(game.driver, game.setup, game.scheduled, 1000));
  std::vector<ChunkPos> chunks = scheduled_ticks_all_chunks(game);
  std::vector<ChunkPos> repeated = chunks;
  // The list still has nine entries, but one chunk appears twice and another is missing, so
  // checking the length alone would not catch it.
  repeated.back() = repeated.front();
  EXPECT_EQ(scheduled_ticks_error_of(
                tick_scheduling::install_tick_ordering(game.driver, game.setup, game.world, game.scheduled, repeated)),
            "saved tick registration must contain each resident chunk exactly once");
  EXPECT_EQ(scheduled_ticks_error_of(tick_scheduling::install_tick_ordering(
                game.driver, game.setup, game.world, game.scheduled, std::span(chunks).first(8))),
            "saved tick registration must contain each resident chunk exactly once");

  const Result<std::pair<bool, bool>> flags =
      tick_scheduling::install_tick_ordering(game.driver, game.setup, game.world, game.scheduled, chunks);
  ASSERT_TRUE(flags) << flags.error().to_string();
  EXPECT_EQ(*flags, (std::pair{true, true}));
  ASSERT_TRUE(game.scheduled.block_ordering);
  EXPECT_EQ(game.scheduled.block_ordering->base, 1000);
  // The index holds the earliest due time of a chunk. In chunk (0, 0) the leaves have delay 1 and
  // the sand 3, so it is 1000 + 1 = 1001.
  EXPECT_EQ(game.scheduled.block_ordering->store.index.get(0, 0), 1001);
  EXPECT_EQ(scheduled_ticks_error_of(
                tick_scheduling::install_tick_ordering(game.driver, game.setup, game.world, game.scheduled, chunks)),
            "tick ordering is already installed");

  // A later time drops both.
  ASSERT_TRUE(restore::set_game_time(game.driver, game.setup, game.scheduled, 1000));
  // Setting the time that is already in force keeps the orderings, because their due times still
  // count from the same base.
  EXPECT_TRUE(game.scheduled.block_ordering);
  ASSERT_TRUE(restore::set_game_time(game.driver, game.setup, game.scheduled, 2000));
  EXPECT_FALSE(game.scheduled.block_ordering);
  EXPECT_FALSE(game.scheduled.fluid_ordering);
}

// The repeater has no queue, so the block ordering cannot account for each saved record. The
// queues keep the ticks that are supported, and the result is a success whose first flag is false.
TEST(TickOrdering, AnUnsupportedBlockIdDropsOnlyTheBlockOrdering) {
  WorldFixture fixture(chunks_around_origin(1));
  fill_ticks(fixture, true);
  LoadedGame game = game_over(fixture);
  ASSERT_TRUE(restore::set_game_time(game.driver, game.setup, game.scheduled, 0));
  const Result<std::pair<bool, bool>> flags = tick_scheduling::install_tick_ordering(
      game.driver, game.setup, game.world, game.scheduled, scheduled_ticks_all_chunks(game));
  ASSERT_TRUE(flags);
  EXPECT_EQ(*flags, (std::pair{false, true}));
  const TickQueues& q = game.scheduled.queues;
  EXPECT_EQ(q.falling_block.queue.size(), 1u);
  EXPECT_EQ(q.leaves.queue.size(), 1u);
  EXPECT_EQ(q.frosted_ice.queue.size(), 1u);
  EXPECT_EQ(q.fluid.queue.size(), 3u);
}

// The queue clamps priority 7 to 3, so the saved record and its queue entry no longer agree, and
// the block ordering is dropped. The fluid flag is true even though no fluid ticks were saved.
TEST(TickOrdering, AnOutOfRangePriorityDropsTheBlockOrdering) {
  WorldFixture fixture(chunks_around_origin(1));
  fixture.world().block_ticks[ChunkPos{0, 0}] = {saved("sand", 1, 1, 3, 7)};
  LoadedGame game = game_over(fixture);
  ASSERT_TRUE(restore::set_game_time(game.driver, game.setup, game.scheduled, 0));
  EXPECT_EQ(*tick_scheduling::install_tick_ordering(game.driver, game.setup, game.world, game.scheduled,
                                                    scheduled_ticks_all_chunks(game)),
            (std::pair{false, true}));
  EXPECT_EQ(game.scheduled.queues.falling_block.queue.begin()->first.priority, 3);
}

// Clearing one queue by hand makes it differ from the saved records. The install notices this and
// leaves out the block ordering instead of mirroring a queue that has changed, without reporting
// an error.
TEST(TickOrdering, QueuesChangedBeforeInstallAreRefused) {
  WorldFixture fixture(chunks_around_origin(1));
  fill_ticks(fixture, false);
  LoadedGame game = game_over(fixture);
  ASSERT_TRUE(restore::set_game_time(game.driver, game.setup, game.scheduled, 0));
  game.scheduled.queues.leaves.queue.clear();
  EXPECT_EQ(*tick_scheduling::install_tick_ordering(game.driver, game.setup, game.world, game.scheduled,
                                                    scheduled_ticks_all_chunks(game)),
            (std::pair{false, true}));
}

// After the install, each change to the queues must reach the orderings as well. The test follows
// a scheduled tick, a chunk that arrives with supported ticks, and a record that the block
// ordering has to give up on.
TEST(TickOrdering, ResidentChunksAndSchedulingKeepTheOrderingInStep) {
  WorldFixture fixture(chunks_around_origin(1));
  fill_ticks(fixture, false);
  LoadedGame game = game_over(fixture);
  ASSERT_TRUE(restore::set_game_time(game.driver, game.setup, game.scheduled, 1000));
  ASSERT_EQ(*tick_scheduling::install_tick_ordering(game.driver, game.setup, game.world, game.scheduled,
                                                    scheduled_ticks_all_chunks(game)),
            (std::pair{true, true}));

  // Scheduling agrees with the queue: the ordering stays and holds the tick.
  schedule_frosted_ice_tick(TickSchedule(game), {3, 64, 3}, 10);
  ASSERT_TRUE(game.scheduled.block_ordering);
  // Two ticks were saved in chunk (0, 0), the sand and the leaves, and the frosted ice just
  // scheduled makes three.
  EXPECT_EQ(game.scheduled.block_ordering->store.containers.at(ChunkPos{0, 0}).size(), 3u);

  // A chunk that becomes resident with supported ticks joins both orderings, counted from the clock.
  game.driver.ticks_completed = 5;
  const std::vector<TickRecord> sand{saved("sand", 33, 33, 2)};
  const std::vector<TickRecord> water{saved("water", 34, 34, 1)};
  // The fluid list comes before the block list. The clock stands at 1000 + 5 = 1005, so sand with
  // delay 2 is due at 1007 and water with delay 1 at 1006.
  tick_scheduling::index_resident_chunk(game.driver, game.scheduled, game.ticks, game.messages.diagnostics, 2, 2, water,
                                        sand);
  ASSERT_TRUE(game.scheduled.block_ordering && game.scheduled.fluid_ordering);
  EXPECT_EQ(game.scheduled.block_ordering->store.containers.at(ChunkPos{2, 2}).head()->due, 1007);
  EXPECT_EQ(game.scheduled.fluid_ordering->store.index.get(2, 2), 1006);
  EXPECT_EQ(game.scheduled.queues.falling_block.queue.size(), 2u);

  // A bare "frosted_ice" is queued but the ordering cannot hold it.
  const std::vector<TickRecord> bare{saved("frosted_ice", -10, 20, 2)};
  tick_scheduling::index_resident_chunk(game.driver, game.scheduled, game.ticks, game.messages.diagnostics, -1, 1, {},
                                        bare);
  EXPECT_FALSE(game.scheduled.block_ordering);
  EXPECT_TRUE(game.scheduled.fluid_ordering);
  EXPECT_TRUE(game.scheduled.queues.frosted_ice.payloads.contains(IVec3{-10, 64, 20}));
}

// Due times are base plus completed ticks plus delay: 1000 + 5 + 3 = 1008. Loading the same list
// again is accepted, but a different list for a loaded chunk is refused.
TEST(TickOrdering, LoadChunkRules) {
  TickOrdering ordering;
  ordering.base = 1000;
  const std::vector<TickRecord> list{saved("sand", 1, 1, 3)};
  ASSERT_TRUE(ordering.load_chunk(0, 0, 5, list));
  EXPECT_EQ(ordering.store.containers.at(ChunkPos{0, 0}).head()->due, 1008);
  EXPECT_TRUE(ordering.load_chunk(0, 0, 5, list));
  const std::vector<TickRecord> other{saved("gravel", 1, 1, 3)};
  EXPECT_FALSE(ordering.load_chunk(0, 0, 5, other));
  // A chunk that is parked cannot be loaded over, even with an empty list.
  ordering.parked.emplace(ChunkPos{2, 2}, *ChunkTicks::load(2, 2, {}));
  EXPECT_FALSE(ordering.load_chunk(2, 2, 0, {}));
  TickOrdering late;
  // With delay 3 the due time would be INT64_MAX + 1, so the load is refused. An empty list has no
  // due time to compute and still loads.
  late.base = INT64_MAX - 2;
  EXPECT_FALSE(late.load_chunk(0, 0, 0, list));
  EXPECT_TRUE(late.load_chunk(0, 0, 0, {}));
}

}  // namespace
}  // namespace loam
