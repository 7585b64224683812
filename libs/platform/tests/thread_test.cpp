#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/latch.h"

namespace loam::platform {
namespace {

using namespace std::chrono_literals;

// Counted workers are the program's own threads only: the test's main thread and gtest's are not.
TEST(WorkerThreads, ANamedWorkerCountsUntilItsBodyAndWhatItCapturedAreGone) {
  ASSERT_TRUE(wait_for_worker_threads(60s));
  testing::Latch release(1);
  testing::Latch started(1);
  struct Captured {
    explicit Captured(testing::Latch& latch) : destroyed(latch) {}
    ~Captured() { destroyed.count_down(); }
    testing::Latch& destroyed;
  };
  testing::Latch destroyed(1);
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

// A thread started without `spawn_named` counts while its body holds a token. It is joined at the end
// rather than detached: a detached thread still on its way out as the test process ends gets the whole
// process killed under Wine.
TEST(WorkerThreads, AThreadStartedElsewhereHoldingATokenIsWaitedFor) {
  ASSERT_TRUE(wait_for_worker_threads(60s));
  testing::Latch release(1);
  std::thread other([token = WorkerToken(), &release] { release.wait(); });
  EXPECT_EQ(running_worker_threads(), 1u);
  EXPECT_FALSE(wait_for_worker_threads(0ms));
  release.count_down();
  EXPECT_TRUE(wait_for_worker_threads(60s));
  EXPECT_EQ(running_worker_threads(), 0u);
  other.join();
}

// A worker woken by its stop request ends, however it sleeps for it. On Windows, std::stop_callback's
// destructor waits for a stop request still running the callback on another thread, on a semaphore;
// built on libstdc++'s atomic wait, that semaphore lost the request's wake now and then, and the
// worker, woken already, never ended. Each round ends two sleepers by their stop requests as soon as
// they sleep, when the request is most likely still running as the worker wakes.
TEST(WorkerThreads, AWorkerAsleepUntilItsStopRequestEndsOnIt) {
  constexpr int kRounds = 300;
  for (int round = 0; round < kRounds; ++round) {
    testing::Latch asleep(2);
    // condition_variable_any's wait on a stop token registers a stop callback of its own.
    std::jthread on_token = spawn_named("on-token", [&asleep](std::stop_token stop) {
      std::mutex mutex;
      std::condition_variable_any woken;
      std::unique_lock lock(mutex);
      asleep.count_down();
      woken.wait(lock, stop, [] { return false; });
    });
    // A flag that a stop callback sets under the mutex.
    std::jthread on_callback = spawn_named("on-callback", [&asleep](std::stop_token stop) {
      std::mutex mutex;
      std::condition_variable woken;
      bool stopped = false;
      const std::stop_callback wake(stop, [&] {
        const std::lock_guard lock(mutex);
        stopped = true;
        woken.notify_all();
      });
      std::unique_lock lock(mutex);
      asleep.count_down();
      woken.wait(lock, [&] { return stopped; });
    });
    asleep.wait();
    on_token.request_stop();
    on_callback.request_stop();
    // A worker that never ends is named here before the joins wait for it.
    ASSERT_TRUE(wait_for_worker_threads(60s)) << "round " << round << ": a worker woken by its stop did not end";
    on_token.join();
    on_callback.join();
  }
}

// Waits until the running workers are `names`, which a worker's own end reaches only some time after
// its stop.
bool wait_until_names(const std::vector<std::string>& names) {
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (running_worker_names() != names) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The program's end asks each worker it holds to stop and joins it; one that will not end in time is
// reported, and joined once it has.
TEST(ProgramWorkers, TheEndStopsAndJoinsEveryWorkerOrReportsOneThatWillNotEnd) {
  ASSERT_TRUE(join_program_workers(60s));
  testing::Latch destroyed(1);
  struct Captured {
    explicit Captured(testing::Latch& latch) : gone(latch) {}
    ~Captured() { gone.count_down(); }
    testing::Latch& gone;
  };
  std::atomic<bool> saw_stop{false};
  testing::Latch listening(1);
  spawn_program_worker("stoppable", [&, held = std::make_unique<Captured>(destroyed)](std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    listening.count_down();
    woken.wait(lock, stop, [] { return false; });
    saw_stop = stop.stop_requested();
  });
  testing::Latch release(1);
  spawn_program_worker("stubborn", [&release] { release.wait(); });
  listening.wait();
  EXPECT_EQ(running_worker_threads(), 2u);
  // The stubborn one does not look at its stop token: the end gives up on it, joining nothing, and
  // its name is there for the report.
  EXPECT_FALSE(join_program_workers(0ms));
  EXPECT_TRUE(wait_until_names({"stubborn"}));
  release.count_down();
  EXPECT_TRUE(join_program_workers(60s));
  EXPECT_TRUE(saw_stop);
  EXPECT_TRUE(destroyed.try_wait());
  EXPECT_EQ(running_worker_threads(), 0u);
}

TEST(ProgramWorkers, AThreadLeftByItsHolderIsJoinedAtTheEnd) {
  ASSERT_TRUE(join_program_workers(60s));
  testing::Latch release(1);
  std::atomic<bool> ran_to_its_end{false};
  {
    std::jthread left = spawn_named("left", [&](std::stop_token) {
      release.wait();
      ran_to_its_end = true;
    });
    leave_to_program_end(std::move(left));
  }
  // Its holder has gone without waiting for it.
  EXPECT_EQ(running_worker_threads(), 1u);
  release.count_down();
  EXPECT_TRUE(join_program_workers(60s));
  EXPECT_TRUE(ran_to_its_end);
}

// A worker that ended long ago is joined when a later one starts, not kept until the program's end:
// thousands of scans in a long session leave no thread behind.
TEST(ProgramWorkers, EndedWorkersAreJoinedAsLaterOnesStart) {
  ASSERT_TRUE(join_program_workers(60s));
  for (int i = 0; i < 200; ++i) {
    testing::Latch ran(1);
    spawn_program_worker("short", [&ran] { ran.count_down(); });
    ran.wait();
    ASSERT_TRUE(wait_for_worker_threads(60s));
  }
  EXPECT_LE(program_workers_held(), 1u);
  EXPECT_TRUE(join_program_workers(60s));
  EXPECT_EQ(program_workers_held(), 0u);
}

// A process that ends without the program's end (a test, a tool) still asks the workers it holds to
// stop and joins them: under Wine a thread still on its way out as the process ends gets the whole
// process killed. The worker here ends only on the stop request, and says so as it does.
TEST(ProgramWorkersDeathTest, AnExitWithoutTheProgramsEndStopsAndJoinsTheWorkers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        spawn_program_worker("until-stopped", [](std::stop_token stop) {
          std::mutex mutex;
          std::condition_variable_any stopped;
          std::unique_lock lock(mutex);
          stopped.wait(lock, stop, [] { return false; });
          std::fputs("the worker saw the stop\n", stderr);
          std::fflush(stderr);
        });
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "the worker saw the stop");
}

// Two threads hand a turn back and forth many times, each sleeping until the other's wake: a wake that
// came between a waiter's look at the value and its sleep would leave both asleep.
TEST(AtomicWait, NoWakeIsLostBetweenTheLookAndTheSleep) {
  constexpr std::uint64_t kTurns = 20'000;
  std::atomic<std::uint64_t> turn{0};
  const auto play = [&](std::uint64_t first) {
    for (std::uint64_t mine = first; mine < kTurns; mine += 2) {
      for (std::uint64_t seen = turn.load(); seen != mine; seen = turn.load()) wait_while_equal(turn, seen);
      turn.store(mine + 1);
      wake_waiters(turn);
    }
  };
  std::jthread other(play, 1);
  play(0);
  other.join();
  EXPECT_EQ(turn.load(), kTurns);
}

TEST(WorkerThreads, AMovedTokenCountsOnce) {
  {
    WorkerToken first("moved");
    WorkerToken second = std::move(first);
    WorkerToken same("moved");
    EXPECT_EQ(running_worker_names(), (std::vector<std::string>{"moved", "moved"}));
  }
  EXPECT_EQ(running_worker_threads(), 0u);
}

// A thread's own objects are destroyed when it ends, while their storage is still theirs: a worker's
// scratch buffers are freed once, not read from memory the thread has already given back.
struct ThreadScratch {
  std::vector<int> values = std::vector<int>(64, 7);
  std::string name = std::string(40, 'w');
  ~ThreadScratch();
};
std::atomic<int> g_intact_at_exit{0};
ThreadScratch::~ThreadScratch() {
  if (values.size() == 64 && values.back() == 7 && name == std::string(40, 'w')) ++g_intact_at_exit;
}
thread_local ThreadScratch t_scratch;

TEST(WorkerThreads, AThreadsOwnObjectsAreIntactWhenItEnds) {
  g_intact_at_exit = 0;
  {
    std::vector<std::jthread> workers;
    for (int i = 0; i < 4; ++i)
      workers.push_back(spawn_named("scratch", [](std::stop_token) { t_scratch.values.back() = 7; }));
    workers.emplace_back([] { t_scratch.values.back() = 7; });
  }
  EXPECT_EQ(g_intact_at_exit.load(), 5);
}

// Keeps the calling thread busy until its own clock has moved by `wanted`, or a bound on the work has
// been reached, so that a clock that never moves ends the test too; the thread's time it spent.
std::chrono::nanoseconds busy_for(std::chrono::nanoseconds wanted) {
  const std::chrono::nanoseconds start = current_thread_cpu_time();
  std::chrono::nanoseconds worked{};
  volatile std::uint64_t sink = 0;
  for (std::uint64_t i = 0; i < 4'000'000'000ull && worked < wanted; ++i) {
    sink = sink + i;
    if (i % 4096 == 0) worked = current_thread_cpu_time() - start;
  }
  return worked;
}

// The clock is the calling thread's own: a thread asleep while another works gains little of it. A
// process-wide clock would give the sleeper all the worker's time.
TEST(ThreadCpuTime, CountsOnlyTheCallingThreadsWork) {
  const std::chrono::nanoseconds sleeper_start = current_thread_cpu_time();
  std::chrono::nanoseconds worked{};
  std::thread worker([&worked] { worked = busy_for(200ms); });
  worker.join();
  const std::chrono::nanoseconds slept = current_thread_cpu_time() - sleeper_start;
  EXPECT_GE(worked, 200ms);
  EXPECT_GE(slept.count(), 0);
  EXPECT_LT(slept, worked / 2);
}

// The process's clock takes in the work of a thread that has ended, while the caller only waited.
TEST(ProcessCpuTime, CountsTheWorkOfEveryThreadEndedOrNot) {
  const std::chrono::nanoseconds process_start = process_cpu_time();
  std::chrono::nanoseconds worked{};
  std::thread worker([&worked] { worked = busy_for(200ms); });
  worker.join();
  EXPECT_GE(worked, 200ms);
  EXPECT_GE(process_cpu_time() - process_start, worked * 9 / 10);
}

}  // namespace
}  // namespace loam::platform
