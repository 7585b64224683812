#include "platform/thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <memory>
#include <thread>

namespace loam::platform {
namespace {

using namespace std::chrono_literals;

// Counted workers are the program's own threads only: the test's main thread and gtest's are not.
TEST(WorkerThreads, ANamedWorkerCountsUntilItsBodyAndWhatItCapturedAreGone) {
  ASSERT_TRUE(wait_for_worker_threads(60s));
  std::latch release(1);
  std::latch started(1);
  struct Captured {
    explicit Captured(std::latch& latch) : destroyed(latch) {}
    ~Captured() { destroyed.count_down(); }
    std::latch& destroyed;
  };
  std::latch destroyed(1);
  std::jthread worker = spawn_named("counted", [&, held = std::make_shared<Captured>(destroyed)](std::stop_token) {
    started.count_down();
    release.wait();
  });
  started.wait();
  EXPECT_EQ(running_worker_threads(), 1u);
  // Still running: the wait gives up at once.
  EXPECT_FALSE(wait_for_worker_threads(0ms));
  release.count_down();
  EXPECT_TRUE(wait_for_worker_threads(60s));
  // Counted as ended only after its captures were dropped.
  EXPECT_TRUE(destroyed.try_wait());
  EXPECT_EQ(running_worker_threads(), 0u);
  worker.join();
}

TEST(WorkerThreads, ADetachedThreadHoldingATokenIsWaitedFor) {
  ASSERT_TRUE(wait_for_worker_threads(60s));
  std::latch release(1);
  std::thread([token = WorkerToken(), &release] { release.wait(); }).detach();
  EXPECT_EQ(running_worker_threads(), 1u);
  EXPECT_FALSE(wait_for_worker_threads(0ms));
  release.count_down();
  EXPECT_TRUE(wait_for_worker_threads(60s));
  EXPECT_EQ(running_worker_threads(), 0u);
}

TEST(WorkerThreads, AMovedTokenCountsOnce) {
  {
    WorkerToken first;
    WorkerToken second = std::move(first);
    EXPECT_EQ(running_worker_threads(), 1u);
  }
  EXPECT_EQ(running_worker_threads(), 0u);
}

}  // namespace
}  // namespace loam::platform
