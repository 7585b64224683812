#include "world/light_sky_tracker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "light_test_util.h"
#include "platform/thread.h"
#include "testing/wait.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using namespace light_test;
using testing::block;
using testing::WorldFixture;

const LightHeightRange kLightSkyTrackerRange = *LightHeightRange::make(0, 64);

// The game's side of the tracker: block changes recorded around each write, and the tick's poll.
struct Game {
  Shared<LoadedWorld> world;
  SkyLightTracker tracker;
  std::shared_ptr<std::vector<SkyLightJob>> held = std::make_shared<std::vector<SkyLightJob>>();
  int starts = 0;

  explicit Game(const WorldFixture& f) : world(Shared<LoadedWorld>::make(f.world())) {
    tracker.enabled = true;
    tracker.has_sky_light = true;
    hold_jobs();
  }

  void run_inline() {
    tracker.starter = [this](SkyLightJob job) {
      ++starts;
      sky_light_thread_main(std::move(job));
      return std::optional<std::jthread>(std::jthread());
    };
  }
  void hold_jobs() {
    tracker.starter = [this](SkyLightJob job) {
      ++starts;
      held->push_back(std::move(job));
      return std::optional<std::jthread>(std::jthread());
    };
  }
  void refuse_jobs() {
    tracker.starter = [this](SkyLightJob) {
      ++starts;
      return std::optional<std::jthread>();
    };
  }

  void set(IVec3 p, const BlockState& state, bool known_old = true) {
    LoadedWorld& w = world.make_mut();
    const BlockStateId id = w.intern_state(state);
    const auto old = known_old ? w.block_state_at(p.x, p.y, p.z) : std::nullopt;
    tracker.mark_dirty(p, old, id, w.chunks.at(chunk_of(p)));
    ASSERT_TRUE(w.set_block_state(p.x, p.y, p.z, id));
    tracker.on_block_changed(w, p);
  }

  std::set<ChunkPos> poll() { return tracker.poll(world, kLightSkyTrackerRange); }

  // Finishes the oldest held job on this thread.
  void finish_held() {
    ASSERT_FALSE(held->empty());
    SkyLightJob job = std::move(held->front());
    held->erase(held->begin());
    sky_light_thread_main(std::move(job));
  }
};

TEST(SkyLightTracker, DisabledRecordsNothing) {
  WorldFixture f = flat_ground();
  Game game(f);
  game.tracker.enabled = false;
  game.set({4, 20, 4}, kStone);
  EXPECT_TRUE(game.tracker.dirty.empty());
  EXPECT_EQ(game.tracker.epoch, 0u);
  EXPECT_TRUE(game.tracker.chunk_snapshots.empty());
  EXPECT_TRUE(game.poll().empty());
  EXPECT_EQ(game.starts, 0);
  game.tracker.on_resident_chunks_rebuilt();
  EXPECT_EQ(game.tracker.epoch, 0u);
}

TEST(SkyLightTracker, AppliesAFinishedJob) {
  WorldFixture f = flat_ground();
  Game game(f);
  game.run_inline();
  game.set({4, 20, 4}, kStone);
  game.set({4, 21, 4}, kStone);
  EXPECT_EQ(game.tracker.dirty.size(), 2u);
  EXPECT_EQ(game.tracker.epoch, 2u);
  EXPECT_EQ(game.tracker.chunk_snapshots.size(), 1u);
  const Shared<Chunk> before = game.world->chunks.at({0, 0});
  EXPECT_TRUE(game.poll().empty());  // started; its result waits in the channel
  EXPECT_TRUE(game.tracker.job_running());
  EXPECT_EQ(game.tracker.job_epoch, 2u);
  EXPECT_EQ(game.poll(), (std::set<ChunkPos>{{0, 0}}));
  EXPECT_FALSE(game.tracker.job_running());
  EXPECT_EQ(game.world->light_at(4, 19, 4, 1), 14);
  EXPECT_TRUE(game.tracker.dirty.empty());
  EXPECT_EQ(game.tracker.columns.at({4, 4}).height, 22);
  EXPECT_EQ(game.tracker.cooldown, 0);
  EXPECT_FALSE(game.tracker.failed_epoch);
  ASSERT_TRUE(game.tracker.relit_chunks.contains({0, 0}));
  EXPECT_TRUE(Shared<Chunk>::same(game.tracker.relit_chunks.at({0, 0}), before));
  EXPECT_EQ(game.starts, 1);
  EXPECT_TRUE(game.poll().empty());  // nothing left to do
  EXPECT_EQ(game.starts, 1);
}

TEST(SkyLightTracker, AStaleResultIsDroppedAndTheNextJobStartsAtOnce) {
  WorldFixture f = flat_ground();
  Game game(f);
  game.set({4, 20, 4}, kStone);
  game.poll();
  ASSERT_EQ(game.held->size(), 1u);
  game.set({8, 20, 8}, kStone);
  game.finish_held();
  EXPECT_TRUE(game.poll().empty());
  EXPECT_EQ(game.world->light_at(4, 19, 4, 1), 15);  // not applied
  ASSERT_EQ(game.held->size(), 1u);                  // started in the same call
  EXPECT_EQ(game.held->front().dirty.size(), 2u);
  EXPECT_EQ(game.held->front().epoch, 2u);
  game.finish_held();
  EXPECT_EQ(game.poll(), (std::set<ChunkPos>{{0, 0}}));
  EXPECT_EQ(game.world->light_at(8, 19, 8, 1), 14);
}

// A job that fails whole (here: no thread for it) is retried once a new change has moved the epoch
// and the cooldown has passed; failing alike again, its changes are given up and its reason told once.
TEST(SkyLightTracker, AFailureWaitsForTheEpochAndTheCooldown) {
  WorldFixture f = flat_ground();
  Game game(f);
  game.refuse_jobs();
  const std::vector<std::string> why = {"no sky-light thread could be started"};
  game.set({4, 20, 4}, kStone);
  game.poll();
  EXPECT_EQ(game.tracker.failed_epoch, 1u);
  EXPECT_EQ(game.tracker.cooldown, SkyLightTracker::kFailureCooldown);
  EXPECT_EQ(game.tracker.dirty.size(), 1u);
  EXPECT_EQ(game.tracker.take_failure_reports(), std::vector<std::string>{}) << "it may not last";
  for (int i = 0; i < 25; ++i) game.poll();
  EXPECT_EQ(game.starts, 1);  // the epoch has not moved
  game.set({8, 20, 8}, kStone);
  game.poll();
  EXPECT_EQ(game.starts, 2);  // the cooldown has run out meanwhile
  EXPECT_EQ(game.tracker.cooldown, SkyLightTracker::kFailureCooldown);
  EXPECT_EQ(game.tracker.take_failure_reports(), why);
  EXPECT_TRUE(game.tracker.dirty.empty()) << "given up";

  game.set({9, 20, 9}, kStone);
  for (int i = 0; i < 19; ++i) game.poll();
  EXPECT_EQ(game.starts, 2);
  game.poll();  // the 20th call after the failure
  EXPECT_EQ(game.starts, 3);
  EXPECT_EQ(game.tracker.take_failure_reports(), std::vector<std::string>{}) << "told once";
  EXPECT_TRUE(game.tracker.dirty.empty());

  game.set({10, 20, 10}, kStone);
  game.poll();
  EXPECT_EQ(game.starts, 3);                  // still cooling down
  game.tracker.on_resident_chunks_rebuilt();  // moves the epoch and clears the cooldown
  EXPECT_EQ(game.tracker.cooldown, 0);
  game.poll();
  EXPECT_EQ(game.starts, 4);
}

// A change that cannot be lit is left out by its job, which lights the rest; it waits for one retry (a
// chunk that was not loaded yet, say, may have come in meanwhile), and failing alike then it is
// dropped and its reason told once: the jobs after it start at once and light their changes.
TEST(SkyLightTracker, AChangeThatCannotBeLitIsToldOnceAndDropped) {
  struct Case {
    const char* what;
    IVec3 at;
    bool known_old;
    std::string why;
  };
  const Case cases[] = {
      {"a change whose old state was not recorded",
       {4, 20, 4},
       false,
       "the state before the change at 4, 20, 4 is not known"},
      {"a region reaching a chunk the world does not hold",
       {30, 10, 4},
       true,
       "the column 32, -8 cannot be measured: chunk 2, -1 is not loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorldFixture f = flat_ground();
    Game game(f);
    game.run_inline();
    game.set(c.at, kAir, c.known_old);
    game.poll();
    game.poll();
    EXPECT_EQ(game.tracker.take_failure_reports(), std::vector<std::string>{}) << "it may not last";
    EXPECT_EQ(game.tracker.dirty.size(), 1u);
    EXPECT_EQ(game.tracker.unlit, (std::map<IVec3, std::string>{{c.at, c.why}}));

    // A break in the middle of the ground: its job retries the change, drops it and lights the break.
    const IVec3 hole{8, 10, 8};
    game.set(hole, kAir);
    for (int i = 0; i <= SkyLightTracker::kFailureCooldown; ++i) game.poll();
    EXPECT_EQ(game.starts, 2);
    EXPECT_EQ(game.tracker.take_failure_reports(), std::vector<std::string>{c.why});
    EXPECT_TRUE(game.tracker.dirty.empty());
    EXPECT_TRUE(game.tracker.unlit.empty());
    EXPECT_EQ(game.world->light_at(hole.x, hole.y, hole.z, 1), 15);

    const IVec3 deeper{hole.x, hole.y - 1, hole.z};
    game.set(deeper, kAir);
    game.poll();
    game.poll();
    EXPECT_EQ(game.starts, 3);
    EXPECT_EQ(game.world->light_at(deeper.x, deeper.y, deeper.z, 1), 15);
    EXPECT_EQ(game.tracker.take_failure_reports(), std::vector<std::string>{});
  }
}

// The retry of a left-out change does not wait for another change: once the cooldown has passed, the
// change is tried again, and failing alike it is told and dropped.
TEST(SkyLightTracker, ALeftOutChangeIsRetriedWhenTheCooldownHasPassed) {
  WorldFixture f = flat_ground();
  Game game(f);
  game.run_inline();
  game.set({4, 20, 4}, kAir, false);
  game.poll();
  game.poll();
  ASSERT_EQ(game.tracker.unlit.size(), 1u);
  for (int i = 1; i < SkyLightTracker::kFailureCooldown; ++i) game.poll();
  EXPECT_EQ(game.starts, 1);
  game.poll();  // the 20th call after the failure
  EXPECT_EQ(game.starts, 2);
  game.poll();
  EXPECT_EQ(game.tracker.take_failure_reports(),
            std::vector<std::string>{"the state before the change at 4, 20, 4 is not known"});
  EXPECT_TRUE(game.tracker.dirty.empty());
  for (int i = 0; i <= SkyLightTracker::kFailureCooldown; ++i) game.poll();
  EXPECT_EQ(game.starts, 2) << "nothing is left to retry";
}

TEST(SkyLightTracker, AJobThatEndsWithoutAWord) {
  WorldFixture f = flat_ground();
  Game game(f);
  game.set({4, 20, 4}, kStone);
  game.poll();
  game.held->clear();  // the thread ended without sending
  game.poll();
  EXPECT_FALSE(game.tracker.job_running());
  EXPECT_EQ(game.tracker.failed_epoch, 1u);
  EXPECT_EQ(game.tracker.cooldown, SkyLightTracker::kFailureCooldown);

  // At a stale epoch it is forgotten, and the next job starts in the same call.
  game.tracker.on_resident_chunks_rebuilt();
  game.poll();
  ASSERT_EQ(game.held->size(), 1u);
  game.set({5, 20, 5}, kStone);
  game.held->clear();
  game.poll();
  EXPECT_EQ(game.tracker.failed_epoch, 1u);
  EXPECT_EQ(game.held->size(), 1u);
}

TEST(SkyLightTracker, StartFailures) {
  WorldFixture f = flat_ground();
  Game game(f);
  game.refuse_jobs();
  game.set({4, 20, 4}, kStone);
  game.poll();
  EXPECT_FALSE(game.tracker.job_running());
  EXPECT_EQ(game.tracker.failed_epoch, 1u);
  EXPECT_EQ(game.tracker.cooldown, SkyLightTracker::kFailureCooldown);

  Game no_range(f);
  no_range.set({4, 20, 4}, kStone);
  no_range.tracker.poll(no_range.world, std::nullopt);
  EXPECT_EQ(no_range.starts, 0);
  EXPECT_EQ(no_range.tracker.failed_epoch, 1u);
}

TEST(SkyLightTracker, AChangeInvisibleToSkyLightStartsNoJob) {
  WorldFixture f = flat_ground();
  Game game(f);
  ColumnContext context{game.world.get(), kLightSkyTrackerRange, true};
  game.tracker.columns[{4, 4}] = *sky_light::compute_column_height(context, 4, 4);
  game.set({4, 10, 4}, block("voxelmoor:redstone_lamp", {{"lit", "true"}}));
  EXPECT_TRUE(game.tracker.dirty.empty());
  EXPECT_EQ(game.tracker.epoch, 1u);
  game.poll();
  EXPECT_EQ(game.starts, 0);
  // A column the tracker does not hold keeps the change for a job.
  game.set({5, 10, 5}, block("voxelmoor:redstone_lamp", {{"lit", "true"}}));
  EXPECT_EQ(game.tracker.dirty.size(), 1u);
}

// Results crafted by hand and sent through a held job's channel.
struct Crafted {
  WorldFixture f = flat_ground(false);
  Game game{f};

  Crafted() {
    game.set({4, 20, 4}, kStone);
    game.poll();
  }
  void deliver(LoadedWorld relit, std::set<ChunkPos> changed) {
    SkyLightJob& job = game.held->front();
    job.sender.send(
        SkyLightResult{SkyLightResult::Finished{std::move(relit), std::move(changed), {}, {}}, job.epoch, {}});
  }
};

TEST(SkyLightTracker, ApplyCopiesOnlyTheSkyArraysThatDiffer) {
  Crafted c;
  LoadedWorld relit = *c.game.world;
  Chunk& chunk = relit.chunks.at({0, 0}).make_mut();
  chunk.sections[4] = Shared<Section>::make();  // a light-only section above the build height
  chunk.sections[4].make_mut().sky_light = SkyLightArray::uniform(0xFF);
  chunk.sections.at(3).make_mut().sky_light.reset();  // removes the live array
  const Shared<Chunk> unchanged = c.game.world->chunks.at({1, 0});
  c.deliver(std::move(relit), {{0, 0}, {1, 0}});
  EXPECT_EQ(c.game.poll(), (std::set<ChunkPos>{{0, 0}}));
  const Chunk& live = *c.game.world->chunks.at({0, 0});
  ASSERT_TRUE(live.sections.contains(4));
  EXPECT_FALSE(live.sections.at(4)->states || live.sections.at(4)->block_light);
  EXPECT_TRUE(live.sections.at(4)->sky_light);
  EXPECT_FALSE(live.sections.at(3)->sky_light);
  EXPECT_TRUE(live.sections.at(3)->states);
  EXPECT_TRUE(Shared<Chunk>::same(c.game.world->chunks.at({1, 0}), unchanged));
  EXPECT_EQ(c.game.tracker.relit_chunks.size(), 2u);
  EXPECT_TRUE(c.game.tracker.dirty.empty());
}

TEST(SkyLightTracker, ApplyRejectsAResultWhole) {
  for (int variant = 0; variant < 2; ++variant) {
    Crafted c;
    LoadedWorld relit = *c.game.world;
    relit.chunks.at({0, 0}).make_mut().sections.at(0).make_mut().sky_light = SkyLightArray::uniform(0);
    std::set<ChunkPos> changed = {{0, 0}};
    if (variant == 0) {
      c.game.world.make_mut().chunks.erase({1, 1});  // the live world no longer holds it
      changed.insert({1, 1});
    } else {
      Chunk& other = relit.chunks.at({1, 1}).make_mut();
      other.sections[5] = Shared<Section>::make(*other.sections.at(0));  // new, and more than light
      changed.insert({1, 1});
    }
    const LoadedWorld live_before = *c.game.world;
    c.deliver(std::move(relit), changed);
    EXPECT_TRUE(c.game.poll().empty()) << variant;
    EXPECT_EQ(c.game.world->light_at(0, 0, 0, 1), live_before.light_at(0, 0, 0, 1)) << variant;
    EXPECT_TRUE(Shared<Chunk>::same(c.game.world->chunks.at({0, 0}), live_before.chunks.at({0, 0}))) << variant;
    EXPECT_EQ(c.game.tracker.failed_epoch, c.game.tracker.epoch) << variant;
    EXPECT_EQ(c.game.tracker.cooldown, SkyLightTracker::kFailureCooldown) << variant;
    EXPECT_EQ(c.game.tracker.dirty.size(), 1u) << variant;
    EXPECT_TRUE(c.game.tracker.relit_chunks.empty()) << variant;
  }
}

TEST(SkyLightTracker, RunsJobsOnItsOwnThread) {
  WorldFixture f = flat_ground();
  Game game(f);
  game.tracker.starter = start_sky_light_thread;
  game.set({4, 20, 4}, kStone);
  const Shared<LoadedWorld> started = game.world;  // the job holds the other reference
  game.poll();
  ASSERT_TRUE(game.tracker.job_running());
  std::set<ChunkPos> changed;
  ASSERT_TRUE(testing::wait_until([&] {
    changed = game.poll();
    return !changed.empty();
  }));
  EXPECT_EQ(changed, (std::set<ChunkPos>{{0, 0}}));
  EXPECT_EQ(game.world->light_at(4, 19, 4, 1), 14);
  // The thread lets go of the job's world as it ends.
  ASSERT_TRUE(testing::wait_until([&] { return started.use_count() == 1; }));
  EXPECT_EQ(started.use_count(), 1u);
}

TEST(SkyLightTracker, ADroppedTrackerWaitsForItsRunningJob) {
  WorldFixture f = flat_ground();
  const std::size_t before = platform::running_worker_threads();
  std::optional<Shared<LoadedWorld>> started;
  {
    Game game(f);
    game.tracker.starter = start_sky_light_thread;
    game.set({4, 20, 4}, kStone);
    started = game.world;
    game.poll();
    ASSERT_TRUE(game.tracker.job_running());
  }
  // Gone with its tracker, not some time later: nothing of the job is left.
  EXPECT_EQ(platform::running_worker_threads(), before);
  EXPECT_EQ(started->use_count(), 1u);
}

}  // namespace
}  // namespace loam
