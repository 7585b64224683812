#include "testing/workers_left.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/testing/latch.h"
#include "platform/thread.h"
#include "testing/wait.h"

namespace loam::testing {
namespace {

using namespace std::chrono_literals;

// The end of the tests names the worker that will not stop, and once it has ended joins it and says
// nothing: a binary whose workers all end passes.
TEST(EndOfTests, AWorkerThatWillNotStopIsNamedAndOneThatEndsIsJoined) {
  ASSERT_EQ(join_workers_or_name_them(kWaitBound), std::nullopt);
  Latch release(1);
  Latch started(2);
  platform::spawn_program_worker("deaf-to-stop", [&] {
    started.count_down();
    release.wait();
  });
  platform::spawn_program_worker("stops", [&](std::stop_token stop) {
    started.count_down();
    while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
  });
  started.wait();
  std::optional<std::string> line;
  // The stop just asked of the second may not have ended it yet: it is named until it has.
  ASSERT_TRUE(wait_until([&] {
    line = join_workers_or_name_them(0ms);
    return line == "1 worker threads still running at the end of the tests: deaf-to-stop";
  })) << line.value_or("none named");
  release.count_down();
  EXPECT_EQ(join_workers_or_name_them(kWaitBound), std::nullopt);
  EXPECT_EQ(platform::program_workers_held(), 0u);
}

}  // namespace
}  // namespace loam::testing
