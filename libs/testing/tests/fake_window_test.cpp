/*
 * Drives the fake event loop with a small application and checks what its window recorded. Events
 * are queued with `push`, `run_app_on_demand` delivers them, and `on_idle` gives a test the chance
 * to queue more. The application asks for another redraw on each one, so frames pile up until a
 * close event makes it leave the loop.
 */
#include "testing/fake_window.h"

#include <gtest/gtest.h>

namespace loam::testing {
namespace {

using namespace platform;

// Counts what the loop delivers; presents a frame on each redraw and exits on close.
class RecordingApp : public ApplicationHandler {
 public:
  void resumed(ActiveEventLoop& loop) override {
    window = loop.create_window({}).value();
    surface = create_software_surface(window).value();
  }
  void window_event(ActiveEventLoop& loop, WindowId, const WindowEvent& event) override {
    if (std::holds_alternative<event::RedrawRequested>(event)) {
      const auto size = window->inner_size();
      EXPECT_TRUE(surface->resize(size.width, size.height));
      surface->pixels()[0] = 0x123456;
      EXPECT_TRUE(surface->present());
      window->request_redraw();  // waits for the next batch, never loops within one
    }
    if (std::holds_alternative<event::CloseRequested>(event)) loop.exit();
    if (std::holds_alternative<event::Resized>(event)) ++resizes;
  }
  void about_to_wait(ActiveEventLoop&) override { ++waits; }

  WindowHandle window;
  std::unique_ptr<SoftwareSurface> surface;
  int resizes = 0;
  int waits = 0;
};

TEST(FakeEventLoop, DeliversFirstRedrawEventsAndRecordsFrames) {
  FakeEventLoop loop;
  loop.push(event::Resized{{640, 480}});
  loop.on_idle = [](FakeEventLoop& l) {
    // Ends the run: the redraws keep asking for more, so the close is queued once three frames are
    // recorded.
    if (l.window().frames.size() >= 3) l.push(event::CloseRequested{});
  };
  RecordingApp app;
  ASSERT_TRUE(loop.run_app_on_demand(app));
  const auto& frames = loop.window().frames;
  // Asserted rather than expected, since the reads of `frames[0]` below need a frame.
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[0].width, 640u);  // the resize came in the same batch as the first redraw
  EXPECT_EQ(frames[0].at(0, 0), 0x123456u);
  EXPECT_EQ(app.resizes, 1);
  EXPECT_GE(app.waits, 2);
}

TEST(FakeEventLoop, FailsInsteadOfWaitingForever) {
  FakeEventLoop loop;
  struct Idle : ApplicationHandler {
    void resumed(ActiveEventLoop&) override {}
    void window_event(ActiveEventLoop&, WindowId, const WindowEvent&) override {}
  } app;
  // Nothing is queued, no redraw is requested and `on_idle` is unset, so the run has to return an
  // error.
  auto result = loop.run_app_on_demand(app);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "fake event loop is waiting for an event that never comes");
}

TEST(FakeEventLoop, RefusedWindowsAndFailingGrabs) {
  FakeEventLoop loop;
  loop.refuse_windows = "no display";
  EXPECT_EQ(loop.create_window({}).error().message(), "no display");
  loop.refuse_windows.reset();
  auto window = loop.create_window({}).value();
  // Only the listed mode fails, so the recorded grab ends as Confined.
  loop.window().failing_grabs = {CursorGrabMode::Locked};
  EXPECT_FALSE(window->set_cursor_grab(CursorGrabMode::Locked));
  EXPECT_TRUE(window->set_cursor_grab(CursorGrabMode::Confined));
  EXPECT_EQ(loop.window().grab, CursorGrabMode::Confined);
  // Drops the test's handle; the loop's record of the window stays readable and shows it closed.
  window = {};
  EXPECT_TRUE(loop.window().closed);
}

}  // namespace
}  // namespace loam::testing
