/*
 * Runs saved block and fluid ticks through a whole game: a fixture stores them per chunk, the game
 * queues them, and install_tick_ordering builds orderings that are checked against those queues.
 * Game time has to be set before the install. One test then advances frames and watches water and
 * lava change, and the other adds a block id that the ordering cannot hold.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/blocks/changes/block_reads.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/restore.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/world/tick_scheduling.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;

// Every chunk of a 3 x 3 fixture holds water on its floor and saved ticks of several kinds.
testing::WorldFixture saved_tick_world(std::optional<std::string> odd_block_id) {
  // The 3 x 3 chunks cover blocks -16 to 31 on both axes, which is the area filled with water
  // below. The lava is set after the fill because it replaces one water block in each chunk.
  testing::WorldFixture fixture(testing::chunks_around_origin(1));
  fixture.fill({-16, 4, -16}, {31, 4, 31}, block("voxelmoor:water", {{"level", "0"}}));
  for (std::int32_t cx = -1; cx <= 1; ++cx) {
    for (std::int32_t cz = -1; cz <= 1; ++cz) {
      const std::int32_t x = cx * 16, z = cz * 16;
      fixture.set({x + 5, 4, z + 5}, block("voxelmoor:lava", {{"level", "3"}}));
      // The bare and the full ids are mixed on purpose, since both forms occur in these lists and
      // must reach the right queue. Delays and priorities differ so that the orderings have
      // something to sort.
      fixture.world().block_ticks[{cx, cz}] = {
          {"voxelmoor:sand", x + 1, 10, z + 1, 2, 0},
          {"oak_button", x + 2, 10, z + 2, 20, 1},
          {"voxelmoor:frosted_ice", x + 3, 10, z + 3, 40, -1},
      };
      fixture.world().fluid_ticks[{cx, cz}] = {
          {"voxelmoor:water", x + 4, 4, z + 4, 1, 0},
          {"flowing_lava", x + 5, 4, z + 5, 3, 0},
      };
    }
  }
  // x 17 and z -15 lie in chunk (1, -1), so the added record sits in the chunk that owns it and
  // only its id is odd.
  if (odd_block_id) fixture.world().block_ticks[{1, -1}].push_back({*odd_block_id, 17, 10, -15, 5, 0});
  return fixture;
}

// Names each of the nine chunks once, as the install requires, with x running downwards so that
// the list is not in ascending order.
std::vector<ChunkPos> all_chunks() {
  std::vector<ChunkPos> out;
  for (std::int32_t cx = 1; cx >= -1; --cx)
    for (std::int32_t cz = -1; cz <= 1; ++cz) out.push_back({cx, cz});
  return out;
}

// Nine chunks with one tick of each block kind give 9 entries per queue, and two fluid ticks each
// give 18. The flags returned are for the block ordering first, then the fluid ordering.
TEST(ScheduledTicksEndToEnd, SavedTicksInstallBothOrderingsAndRunInTheirSavedOrder) {
  testing::WorldFixture fixture = saved_tick_world(std::nullopt);
  LoadedGame game = testing::game_over(fixture, testing::placement_at(0.5f, 20.0f, 0.5f));
  ASSERT_TRUE(restore::set_game_time(game.driver, game.setup, game.scheduled, 1200));
  const std::vector<ChunkPos> chunks = all_chunks();
  const auto installed =
      tick_scheduling::install_tick_ordering(game.driver, game.setup, game.world, game.scheduled, chunks);
  ASSERT_TRUE(installed) << installed.error().to_string();
  EXPECT_EQ(*installed, (std::pair{true, true}));

  const TickQueues& q = game.scheduled.queues;
  EXPECT_EQ(q.falling_block.queue.size(), 9u);
  EXPECT_EQ(q.button.queue.size(), 9u);
  EXPECT_EQ(q.frosted_ice.queue.size(), 9u);
  EXPECT_EQ(q.fluid.queue.size(), 18u);

  // Each saved water tick lets its source fall into the air below; the flowing lava, cut off from
  // any lava, dries up on its tick.
  const auto fallen = [&](std::int32_t x, std::int32_t z) {
    return game.world.world->state(BlockReads(game).block_at({x + 4, 3, z + 4}))->name == "voxelmoor:water";
  };
  // Compares the whole state, so lava that merely changed its level would also no longer count as
  // left.
  const auto lava_left = [&](std::int32_t x, std::int32_t z) {
    return *game.world.world->state(BlockReads(game).block_at({x + 5, 4, z + 5})) ==
           block("voxelmoor:lava", {{"level", "3"}});
  };
  // Calls the check with the lowest block corner of each chunk, the same base that the saved
  // positions are offset from.
  const auto count_chunks = [&](const auto& holds) {
    std::size_t n = 0;
    for (std::int32_t cx = -1; cx <= 1; ++cx)
      for (std::int32_t cz = -1; cz <= 1; ++cz) n += holds(cx * 16, cz * 16) ? 1 : 0;
    return n;
  };
  game.advance_frame({0, 50'000'000});
  // The water ticks were due in the first tick and ran chunk by chunk through the ordering; the
  // lava ticks (due after 3) wait, and the orderings still mirror the queues.
  EXPECT_EQ(count_chunks(fallen), 9u);
  EXPECT_EQ(count_chunks(lava_left), 9u);
  EXPECT_TRUE(game.scheduled.fluid_ordering);
  EXPECT_TRUE(game.scheduled.block_ordering);
  // At 50 ms a tick this frame adds two ticks to the first one. That makes three, the delay saved
  // with the lava, so its ticks run now.
  game.advance_frame({0, 100'000'000});
  EXPECT_EQ(count_chunks(lava_left), 0u);
  EXPECT_TRUE(game.scheduled.fluid_ordering);
}

// A single block record that the ordering cannot hold costs the block ordering for the whole
// world. The install still succeeds, the fluid ordering is kept, and the supported ticks stay in
// their queues.
TEST(ScheduledTicksEndToEnd, OneUnsupportedBlockIdDropsOnlyTheBlockOrdering) {
  testing::WorldFixture fixture = saved_tick_world("voxelmoor:redstone_torch");
  LoadedGame game = testing::game_over(fixture, testing::placement_at(0.5f, 20.0f, 0.5f));
  ASSERT_TRUE(restore::set_game_time(game.driver, game.setup, game.scheduled, 1200));
  const std::vector<ChunkPos> chunks = all_chunks();
  const auto installed =
      tick_scheduling::install_tick_ordering(game.driver, game.setup, game.world, game.scheduled, chunks);
  ASSERT_TRUE(installed) << installed.error().to_string();
  EXPECT_EQ(*installed, (std::pair{false, true}));
  EXPECT_FALSE(game.scheduled.block_ordering);
  EXPECT_TRUE(game.scheduled.fluid_ordering);
  const TickQueues& q = game.scheduled.queues;
  EXPECT_EQ(q.falling_block.queue.size(), 9u);
  EXPECT_EQ(q.button.queue.size(), 9u);
  EXPECT_EQ(q.frosted_ice.queue.size(), 9u);
  EXPECT_EQ(q.fluid.queue.size(), 18u);
  // The surviving fluid ordering is enough for a second install to be refused, even though the
  // block ordering is absent.
  EXPECT_EQ(tick_scheduling::install_tick_ordering(game.driver, game.setup, game.world, game.scheduled, chunks)
                .error()
                .to_string(),
            "tick ordering is already installed");
}

}  // namespace
}  // namespace loam
