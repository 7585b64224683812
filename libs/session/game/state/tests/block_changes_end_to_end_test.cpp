/*
 * Edits blocks through the fixture and reads the results out of the game: a neighbour that loses
 * its hold shows up as a drop, timed work as an entry in a scheduled queue, light as a value in
 * the world. All steps share one game and build on each other. No tick runs once the edits begin,
 * so queued entries pile up and later counts include earlier ones.
 */
#include <gtest/gtest.h>

#include "session/game/state/loaded_game.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameFixture;

// One world, played through the pipeline as the tick would: a block carrying a lever, sand and leaves
// is removed, then a torch.
TEST(BlockChangesEndToEnd, RemovingACarryingBlockAndATorch) {
  const IVec3 carrier{0, 40, 0};
  const IVec3 lever{1, 40, 0};
  const IVec3 sand{0, 41, 0};
  const IVec3 leaves{-1, 40, 0};
  const IVec3 torch{0, 40, 5};
  BlockGameFixture fx([&](testing::WorldFixture& w) {
    w.set(carrier, "voxelmoor:stone");
    w.set(lever, block("voxelmoor:lever", {{"face", "wall"}, {"facing", "east"}, {"powered", "false"}}));
    w.set(sand, "voxelmoor:sand");
    w.set(leaves,
          block("voxelmoor:oak_leaves", {{"distance", "2"}, {"persistent", "false"}, {"waterlogged", "false"}}));
  });
  LoadedGame& game = fx.game();
  for (int i = 0; i < 3; ++i) game.tick();
  // The edits below run between ticks, so this stays the base for each due tick that is checked.
  const TickClock now = static_cast<TickClock>(game.driver.ticks_completed);
  ASSERT_TRUE(fx.set(torch, "voxelmoor:torch"));
  ASSERT_EQ(game.world.world->light_at(torch.x, torch.y, torch.z, 0), std::optional<std::uint8_t>(14));

  ASSERT_TRUE(fx.set(carrier, "voxelmoor:air"));
  EXPECT_EQ(fx.state_at(lever).name, "voxelmoor:air");
  // The lever faces east from x 1, so the carrier at x 0 was what held it.
  EXPECT_EQ(fx.dropped(), (std::vector<std::pair<IVec3, std::string>>{{lever, "voxelmoor:lever"}}));

  const auto& falling = game.scheduled.queues.falling_block.queue;
  ASSERT_EQ(falling.size(), 1u);
  EXPECT_EQ(falling.begin()->second, (VariantTickPayload{sand, 0}));
  EXPECT_EQ(falling.begin()->first.due, now + 2);

  const auto& leaves_ticks = game.scheduled.queues.leaves.queue;
  ASSERT_EQ(leaves_ticks.size(), 1u);
  EXPECT_EQ(leaves_ticks.begin()->second, (NamedTickPayload{"voxelmoor:oak_leaves", leaves}));

  // Inside a tick the same change falls due one later.
  game.driver.in_tick = 1;
  ASSERT_TRUE(fx.set({4, 40, 4}, "voxelmoor:sand"));
  game.driver.in_tick = 0;
  ASSERT_EQ(falling.size(), 2u);
  // The entry due at now + 3 sorts after the one due at now + 2, so the newer sand is last.
  EXPECT_EQ(std::prev(falling.end())->first.due, now + 3);

  ASSERT_TRUE(fx.set(torch, "voxelmoor:air"));
  EXPECT_TRUE(game.changes.pending_block_light.empty());
  EXPECT_EQ(game.world.world->light_at(torch.x, torch.y, torch.z, 0), std::optional<std::uint8_t>(0));
  // Two blocks off, this shows that the light the torch had spread is gone too, not just its own
  // cell's.
  EXPECT_EQ(game.world.world->light_at(torch.x + 2, torch.y, torch.z, 0), std::optional<std::uint8_t>(0));
}

}  // namespace
}  // namespace loam
