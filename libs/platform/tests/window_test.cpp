#include "platform/window.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/tests/one_frame_app.h"
#include "testing/scoped_env.h"

namespace loam::platform {
namespace {

TEST(SdlEventLoop, DrawsItsFirstFrameAndRunsAgain) {
  // Put back afterwards: a test started from this process later (a window on a display of its own)
  // would otherwise inherit the driver that has no windows.
  const testing::ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  auto loop = create_event_loop();
  ASSERT_TRUE(loop) << loop.error().to_string();
  EXPECT_FALSE(create_event_loop());  // one per process

  OneFrameApp first;
  ASSERT_TRUE((*loop)->run_app_on_demand(first));
  EXPECT_EQ(first.frames, 1);  // the window's own first redraw
  first.window = {};

  // A wake-up from another thread reaches the next run.
  struct WakeApp : ApplicationHandler {
    void resumed(ActiveEventLoop&) override {}
    void window_event(ActiveEventLoop&, WindowId, const WindowEvent&) override {}
    void user_event(ActiveEventLoop& loop) override {
      ++wakes;
      loop.exit();
    }
    int wakes = 0;
  } second;
  Waker waker = (*loop)->waker();
  std::jthread poster([waker] { waker.wake_up(); });
  ASSERT_TRUE((*loop)->run_app_on_demand(second));
  EXPECT_EQ(second.wakes, 1);
}

}  // namespace
}  // namespace loam::platform
