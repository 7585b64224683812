/*
 * Runs the world viewer in a real event loop on a virtual X display and counts the frames it
 * draws. The resumed call opens the window and asks for the first redraw; each redraw updates one
 * frame, and about_to_wait asks for the next until the loop exits. The validation messages are
 * read last, after viewer and loop are gone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "gpu/vk_backend.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/testing/system.h"
#include "platform/testing/xvfb_server.h"
#include "platform/window.h"
#include "render/world/tests/window/validated_vulkan.h"
#include "render/world/world_viewer.h"

namespace loam {
namespace {

using ::testing::IsEmpty;
using testing::ValidatedVulkan;

// The world viewer on a display of the test's own: its resume opens a Vulkan window, and redraws
// draw into its swapchain until thirty frames are done.
TEST(WorldViewerWindow, OpensAVulkanWindowAndDrawsThirtyFrames) {
  ValidatedVulkan vulkan;
  testing::keep_loaded({"libvulkan.so.1", "libvulkan_lvp.so", "libVkLayer_MESA_device_select.so", "libX11.so.6",
                        "libX11-xcb.so.1", "libxcb.so.1", "libGLX_mesa.so.0",
                        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libVkLayer_khronos_validation.so"});
  Result<testing::XvfbServer> server = testing::XvfbServer::start();
  ASSERT_TRUE(server) << server.error().to_string();
  ASSERT_TRUE(platform::set_env_var("DISPLAY", server->display()));
  Result<std::unique_ptr<platform::EventLoop>> loop = platform::create_event_loop();
  ASSERT_TRUE(loop) << loop.error().to_string();

  struct App final : platform::ApplicationHandler {
    WorldViewerState viewer;
    int frames = 0;
    int redraws = 0;
    void resumed(platform::ActiveEventLoop& active) override {
      ::testing::internal::CaptureStderr();
      world_viewer::resumed(viewer, active);
      ::testing::internal::GetCapturedStderr();
      // There is no window if the resume failed, so the request is made only when one exists.
      if (viewer.window) (*viewer.window)->request_redraw();
    }
    void window_event(platform::ActiveEventLoop& active, platform::WindowId,
                      const platform::WindowEvent& event) override {
      // A redraw still queued after exit is ignored; otherwise the count could pass the thirty
      // that the test expects.
      if (!std::holds_alternative<platform::event::RedrawRequested>(event) || active.exiting()) return;
      ++redraws;
      Renderer::update_frame(viewer, active);
      if (viewer.error) return;
      if (++frames == 30 || redraws > 600) active.exit();
    }
    void about_to_wait(platform::ActiveEventLoop& active) override {
      // Each pass of the loop asks for another redraw, and polling keeps it from sleeping between
      // them.
      if (viewer.window && !active.exiting()) (*viewer.window)->request_redraw();
      active.set_control_flow(platform::ControlFlow::poll());
    }
  } app;
  // Set before the loop runs, because the resumed call already opens the viewer's window and
  // graphics.
  app.viewer.backends = vulkan.factory;
  const Result<void> ran = (*loop)->run_app_on_demand(app);
  EXPECT_TRUE(ran) << ran.error().to_string();
  EXPECT_FALSE(app.viewer.error) << app.viewer.error->to_string();
  EXPECT_EQ(app.frames, 30);
  EXPECT_TRUE(app.viewer.window);
  // The viewer lets go of its window and GPU objects while the event loop still exists.
  app.viewer = {};
  loop->reset();
  EXPECT_THAT(vulkan.take_messages(), IsEmpty());
}

}  // namespace
}  // namespace loam
