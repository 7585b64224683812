/*
 * Checks how queued block-light changes are worked off. A change lands in pending_block_light and
 * is relit during the commit if the chunks it reaches can be used; otherwise its entry stays with
 * a failure mark until another light change or a change of the resident chunks allows a new
 * attempt. Some tests go through fx.set and game.tick(), others write entries into the queue
 * directly to control what is waiting.
 */
#include "session/blocks/changes/relight.h"

#include <gtest/gtest.h>

#include "session/game/state/loaded_game.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::BlockGameFixture;

// 255 lies outside the light range of 0 to 15, so a missing reading can never match an expected
// level.
std::uint8_t block_light(const LoadedGame& game, const IVec3& p) {
  return game.world.world->light_at(p.x, p.y, p.z, 0).value_or(255);
}

TEST(Relight, IsolatedLightSourceIsRelitDuringTheCommit) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  ASSERT_TRUE(fx.set({0, 40, 0}, "voxelmoor:torch"));
  EXPECT_TRUE(game.changes.pending_block_light.empty());
  EXPECT_EQ(block_light(game, {0, 40, 0}), 14);
  // Light drops by one per block: 14 at the torch leaves 14 - 3 = 11 three blocks away.
  EXPECT_EQ(block_light(game, {3, 40, 0}), 11);
  EXPECT_EQ(game.changes.block_light_revision, 1u);
  EXPECT_EQ(game.changes.world_revision, 2u) << "the commit and the relight";
  EXPECT_FALSE(game.changes.relit_chunks.empty());
  // Each relit chunk must also count as changed, or whoever follows changed_chunks would miss its
  // new light.
  for (const auto& [chunk, handle] : game.changes.relit_chunks)
    EXPECT_TRUE(game.changes.changed_chunks.contains(chunk));
}

TEST(Relight, RequestsWithinReachFormOneCluster) {
  struct Case {
    std::int32_t apart;
    std::size_t left;
  };
  // One call at x 0 also takes the request 3 blocks away and empties the queue. At 4 blocks the
  // second request is outside the cluster and stays.
  for (const Case c : {Case{3, 0}, Case{4, 1}}) {
    BlockGameFixture fx;
    LoadedGame& game = fx.game();
    // Written straight into the map, because recording the requests could already relight them.
    game.changes.pending_block_light[{0, 40, 0}] = PendingLight{0, 0, 1, 1, 0};
    game.changes.pending_block_light[{c.apart, 40, 0}] = PendingLight{0, 0, 1, 1, 0};
    relight::relight_captured_range(game.world, game.changes, {0, 40, 0});
    EXPECT_EQ(game.changes.pending_block_light.size(), c.left) << c.apart << " apart";
  }
}

TEST(Relight, CapturesOnlyTheChunksWithinTheLevel) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  // x 15 is the last column of chunk 0, so the light enters chunk 1 after one step. Westward it
  // fades to level 1 at x 2 and never gets to chunk -1.
  ASSERT_TRUE(fx.set({15, 40, 8}, "voxelmoor:torch"));
  ASSERT_TRUE(game.changes.pending_block_light.empty());
  EXPECT_TRUE(game.changes.relit_chunks.contains({1, 0}));
  for (const auto& [chunk, handle] : game.changes.relit_chunks) EXPECT_GE(chunk.x, 0) << "chunk -1 is out of reach";
}

TEST(Relight, FailedClusterWaitsForAnotherLightChange) {
  // Without usable light in chunk (1, 0) the torch at its border cannot be relit.
  BlockGameFixture fx([](testing::WorldFixture& w) { w.set_light_on({1, 0}, false); });
  LoadedGame& game = fx.game();
  ASSERT_TRUE(fx.set({15, 40, 8}, "voxelmoor:torch"));
  ASSERT_EQ(game.changes.pending_block_light.size(), 1u);
  const PendingLight failed = game.changes.pending_block_light.begin()->second;
  EXPECT_EQ(failed.failed, 1u);
  EXPECT_EQ(failed.failed_at, 1u);

  // Taken before the explicit call to show that a skipped attempt leaves the world revision alone
  // as well.
  const std::uint64_t revision = game.changes.world_revision;
  relight::relight_pending_block_light(game.world, game.changes);
  EXPECT_EQ(game.changes.pending_block_light.begin()->second, failed) << "no retry at the same revision";
  EXPECT_EQ(game.changes.world_revision, revision);

  EXPECT_EQ(game.changes.block_light_failure, std::nullopt) << "one failure is not reported";

  ASSERT_TRUE(fx.set({-2, 40, -2}, "voxelmoor:soul_torch"));  // dim and far enough to be relit at once
  relight::relight_pending_block_light(game.world, game.changes);
  ASSERT_EQ(game.changes.pending_block_light.size(), 1u);
  EXPECT_EQ(game.changes.pending_block_light.begin()->second.failed_at, 2u) << "retried and failed again";
  // The tick reports a failure that lasts, once.
  game.tick();
  // The second tick shows that the warning is not repeated.
  game.tick();
  EXPECT_EQ(game.messages.warnings,
            (std::vector<std::string>{"block light cannot be recomputed: chunk 1, 0 has no saved light"}));
}

// A light change beside a chunk that is not usable yet must light up once the chunk arrives, even
// when no other light change follows.
TEST(Relight, FailedClusterIsRetriedAfterTheResidentChunksChanged) {
  BlockGameFixture fx([](testing::WorldFixture& w) { w.set_light_on({1, 0}, false); });
  LoadedGame& game = fx.game();
  ASSERT_TRUE(fx.set({15, 40, 8}, "voxelmoor:torch"));
  ASSERT_EQ(game.changes.pending_block_light.size(), 1u);

  // The chunk is made usable directly in the world data, so the epoch has to be raised by hand for
  // the tick to notice and retry.
  game.world_mut().chunks.at({1, 0}).make_mut().light_on = true;
  ++game.world.resident_change_epoch;
  const std::uint64_t epoch = game.world.change_epoch;
  game.tick();
  EXPECT_TRUE(game.changes.pending_block_light.empty());
  EXPECT_EQ(block_light(game, {15, 40, 8}), 14);
  // Two blocks from the torch, inside the chunk that was unusable before: 14 - 2 = 12.
  EXPECT_EQ(block_light(game, {17, 40, 8}), 12);
  EXPECT_GT(game.world.change_epoch, epoch) << "the relit world goes to the mesher";
  EXPECT_EQ(game.messages.warnings, std::vector<std::string>{}) << "a failure that did not last";
}

TEST(Relight, MergeKeepsTheLargerLevelAndClearsTheFailure) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  game.changes.pending_block_light[{0, 40, 0}] = PendingLight{1, 0, 1, 3, 0};
  game.changes.pending_block_light[{2, 40, 0}] = PendingLight{1, 0, 1, 1, 0};  // keeps the merge from relighting
  relight::record_block_light(game.world, game.changes, {0, 40, 0}, 0, 5);
  // at() relies on the entry still being queued; had the request been relit, the lookup would
  // throw.
  const PendingLight& merged = game.changes.pending_block_light.at({0, 40, 0});
  EXPECT_EQ(merged.level, 5);
  EXPECT_EQ(merged.failed, 0u);
  EXPECT_EQ(merged.kind, 0) << "one brightening request makes the merge brightening";
}

}  // namespace
}  // namespace loam
