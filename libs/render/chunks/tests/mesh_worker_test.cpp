/*
 * Drives the mesh worker thread through its public handle: jobs go in with submit_snapshot and
 * results come back over the replies channel. Most tests replace the real meshing step with a
 * probe that stops at a gate, so a test can arrange what is waiting while a step is running. The
 * order that makes this deterministic is to close the gate, submit, wait until the step has
 * started, act, and then open the gate. Use counts of the shared handles show when the thread has
 * let go of its captures. The last test runs the default step on a real snapshot.
 */
#include "render/chunks/mesh_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/thread.h"
#include "render/chunks/tests/chunk_pack.h"
#include "testing/result_text.h"
#include "testing/wait.h"

namespace loam {
namespace {

using namespace std::chrono_literals;

// A fake step that records the job it meshes (by its origin x) and can be held on a gate.
struct Probe {
  mutable std::mutex mutex;
  // Serves two waits, the test's for a step to start and the step's for the gate to open, which is
  // why notify_all is used.
  mutable std::condition_variable changed;
  mutable std::vector<std::int32_t> started;
  mutable bool open = true;
  mutable std::string thread_name;

  // Call this before submitting: a step that has already passed the gate is not stopped.
  void hold() const {
    std::lock_guard lock(mutex);
    open = false;
  }
  void release() const {
    {
      // The flag changes under the lock, so a step between testing it and going to sleep cannot
      // miss the wake-up.
      std::lock_guard lock(mutex);
      open = true;
    }
    changed.notify_all();
  }
  void wait_started(std::size_t n) const {
    std::unique_lock lock(mutex);
    // The predicate also covers a step that started before this call. The time limit turns a
    // missing step into a failure instead of a hang, but the assertion leaves only this helper,
    // not the calling test.
    ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return started.size() >= n; }));
  }
  std::vector<std::int32_t> calls() const {
    std::lock_guard lock(mutex);
    return started;
  }
};

MeshStep probe_step(Shared<Probe> probe) {
  // The closure holds its own handle to the probe, which keeps it alive for the thread and makes
  // its use count tell whether the step still exists.
  return [probe](MeshWorkerState&, const LoadedWorld&, const GameResources&, IVec3 origin, std::int32_t limit,
                 std::uint8_t, const std::set<ChunkPos>*) -> Result<WorldMesh> {
    {
      std::unique_lock lock(probe->mutex);
      // Recorded before the gate, so wait_started can return while the step is still held.
      probe->started.push_back(origin.x);
      probe->thread_name = platform::current_thread_name();
      probe->changed.notify_all();
      // Waiting gives up the mutex, so the test can call release and calls in the meantime.
      probe->changed.wait(lock, [&] { return probe->open; });
    }
    // A negative x is how a test asks for a failing job.
    if (origin.x < 0) return fail("broken job");
    WorldMesh mesh;
    mesh.origin = origin;
    // The texture size limit has no field of its own in the result, so it travels in the
    // generation for a test to read.
    mesh.materials_generation = static_cast<std::uint64_t>(limit);
    return mesh;
  };
}

struct Fixture {
  Fixture()
      : resources(
            Shared<GameResources>::make(test_support::open_resources(dir, chunk_test::ChunkPack::standard().game))) {}

  MeshWorker start() {
    auto worker = mesh_worker::start_mesh_worker(resources, probe_step(probe), platform::spawn_named);
    if (!worker) ADD_FAILURE() << worker.error().to_string();
    return std::move(*worker);
  }
  // Each job takes another handle to the same world, and the final 3 is the biome blend that the
  // reply repeats.
  MeshJob job(std::int32_t x, std::uint64_t revision) const { return MeshJob{world, revision, {}, IVec3{x, 0, 0}, 3}; }
  // The thread's captures are gone once nothing but the fixture holds the probe.
  bool thread_ended() const {
    // Polled because the thread releases its captures in its own time.
    return testing::wait_until([&] { return probe.use_count() == 1 && resources.use_count() == 1; });
  }

  // Must stay above resources: members are built in declaration order, and the constructor opens
  // the resources with this directory.
  testing::TempDir dir;
  Shared<GameResources> resources;
  Shared<LoadedWorld> world = Shared<LoadedWorld>::make("voxelmoor:overworld");
  Shared<Probe> probe = Shared<Probe>::make();
};

TEST(MeshWorker, NewestJobReplacesOneWaiting) {
  Fixture f;
  MeshWorker worker = f.start();
  f.probe->hold();
  worker.submit_snapshot(f.job(1, 10));
  // Makes sure job 1 is being meshed and no longer waiting. Without this, job 2 could replace it
  // and the expected replies would change.
  f.probe->wait_started(1);
  worker.submit_snapshot(f.job(2, 11));
  worker.submit_snapshot(f.job(3, 12));
  f.probe->release();
  const auto first = worker.replies().recv();
  const auto second = worker.replies().recv();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->revision, 10u);
  ASSERT_TRUE(first->outcome);
  // The limit the worker passed to the step, handed back by the probe.
  EXPECT_EQ(first->outcome->materials_generation, 4096u);
  EXPECT_EQ(first->biome_blend, 3u);
  EXPECT_EQ(second->revision, 12u);
  // Job 2 was replaced while waiting and never reached the step.
  EXPECT_EQ(f.probe->calls(), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(f.probe->thread_name, "voxelmoor-mesh-builder");
  EXPECT_EQ(worker.replies().try_recv().error(), TryRecvError::Empty);
}

TEST(MeshWorker, FailingJobRepliesWithItsErrorAndTheNextIsServed) {
  Fixture f;
  MeshWorker worker = f.start();
  const Shared<std::set<ChunkPos>> filter = Shared<std::set<ChunkPos>>::make(std::set<ChunkPos>{{1, 2}});
  MeshJob broken = f.job(-1, 5);
  broken.chunk_filter = filter;
  worker.submit_snapshot(std::move(broken));
  const auto failed = worker.replies().recv();
  ASSERT_TRUE(failed);
  EXPECT_EQ(testing::error_of(failed->outcome), "broken job");
  // The reply carries the same filter object as the job, even when the step fails.
  EXPECT_TRUE(Shared<std::set<ChunkPos>>::same(failed->chunk_filter, filter));
  worker.submit_snapshot(f.job(7, 6));
  const auto served = worker.replies().recv();
  ASSERT_TRUE(served && served->outcome);
  EXPECT_EQ(served->outcome->origin.x, 7);
}

TEST(MeshWorker, ShutdownWinsOverAWaitingJob) {
  Fixture f;
  MeshWorker worker = f.start();
  f.probe->hold();
  worker.submit_snapshot(f.job(1, 1));
  f.probe->wait_started(1);
  worker.submit_snapshot(f.job(2, 2));
  // Asked for while job 1 is held and job 2 waits, so on leaving the step the thread finds both
  // and must choose the shutdown.
  worker.shutdown();
  f.probe->release();
  const auto finished = worker.replies().recv();
  ASSERT_TRUE(finished);
  EXPECT_EQ(finished->revision, 1u);
  // The thread stops without the waiting job: the channel disconnects.
  EXPECT_FALSE(worker.replies().recv());
  EXPECT_EQ(f.probe->calls(), (std::vector<std::int32_t>{1}));
  EXPECT_TRUE(f.thread_ended());
}

TEST(MeshWorker, DroppedDuringAStepFinishesItAndEnds) {
  Fixture f;
  {
    // The worker is destroyed at the end of this block with its step still held. Destruction must
    // not wait for the thread, or the release below would never be reached.
    MeshWorker worker = f.start();
    f.probe->hold();
    worker.submit_snapshot(f.job(1, 1));
    f.probe->wait_started(1);
  }
  f.probe->release();
  EXPECT_TRUE(f.thread_ended());
  // The job's handle to the world is gone as well.
  EXPECT_EQ(f.world.use_count(), 1u);
  EXPECT_EQ(f.probe->calls(), (std::vector<std::int32_t>{1}));
}

TEST(MeshWorker, RefusedThreadGivesTheStartMessage) {
  Fixture f;
  // Throws as the std::jthread constructor does when the system cannot start a thread.
  const ThreadSpawner refuse = [](std::string, std::function<void(std::stop_token)>) -> std::jthread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  auto worker = mesh_worker::start_mesh_worker(f.resources, probe_step(f.probe), refuse);
  ASSERT_FALSE(worker);
  // Only the prefix is compared, since the rest is the system's own wording.
  EXPECT_TRUE(testing::error_of(worker).starts_with("cannot start the world mesh worker: "))
      << testing::error_of(worker);
  // A failed start keeps neither the step nor the resources.
  EXPECT_EQ(f.probe.use_count(), 1u);
  EXPECT_EQ(f.resources.use_count(), 1u);
}

TEST(MeshWorker, MeshesARealSnapshot) {
  testing::TempDir dir;
  auto resources =
      Shared<GameResources>::make(test_support::open_resources(dir, chunk_test::ChunkPack::standard().game));
  testing::WorldFixture fixture(testing::WorldSpec{.min_chunk = {0, 0}, .max_chunk = {0, 0}, .min_y = 0, .max_y = 16});
  fixture.world().dimension = "voxelmoor:overworld";
  fixture.set({1, 1, 1}, "voxelmoor:stone");
  auto worker = mesh_worker::start_mesh_worker(resources);
  ASSERT_TRUE(worker) << worker.error().to_string();
  // The snapshot is a copy of the fixture's world, owned by the job.
  worker->submit_snapshot(MeshJob{Shared<LoadedWorld>::make(fixture.world()), 1, {}, IVec3{}, 2});
  const auto reply = worker->replies().recv();
  ASSERT_TRUE(reply && reply->outcome) << (reply ? testing::error_of(reply->outcome) : "");
  EXPECT_EQ(reply->outcome->materials_generation, 1u);
  // A lone stone shows six faces of six vertices.
  EXPECT_EQ(reply->outcome->meshes->at({0, 0})->opaque->size(), 36u);
}

}  // namespace
}  // namespace loam
