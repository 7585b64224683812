#include "platform/window.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/env.h"
#include "platform/fs.h"

namespace loam::platform {
namespace {

// Draws one frame into a software surface on the first redraw, then ends the run.
class OneFrameApp : public ApplicationHandler {
 public:
  void resumed(ActiveEventLoop& loop) override {
    WindowAttributes attributes;
    attributes.title = "Voxelmoor 26.3";
    attributes.inner_size = {320, 240};
    auto created = loop.create_window(attributes);
    ASSERT_TRUE(created) << created.error().to_string();
    window = std::move(*created);
    auto surface_or = create_software_surface(window);
    ASSERT_TRUE(surface_or) << surface_or.error().to_string();
    surface = std::move(*surface_or);
  }
  void window_event(ActiveEventLoop& loop, WindowId id, const WindowEvent& event) override {
    if (id != window->id() || !std::holds_alternative<event::RedrawRequested>(event)) return;
    const PhysicalSize size = window->inner_size();
    ASSERT_TRUE(surface->resize(size.width, size.height));
    std::ranges::fill(surface->pixels(), 0x00FF8000u);
    ASSERT_TRUE(surface->present());
    ++frames;
    loop.exit();
  }
  void about_to_wait(ActiveEventLoop&) override { ++waits; }

  WindowHandle window;
  std::unique_ptr<SoftwareSurface> surface;
  int frames = 0;
  int waits = 0;
};

TEST(SdlEventLoop, DrawsItsFirstFrameAndRunsAgain) {
  platform::set_env_var("SDL_VIDEODRIVER", "dummy");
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
