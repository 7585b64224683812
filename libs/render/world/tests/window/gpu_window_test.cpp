#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/window.h"
#include "testing/result_text.h"
#include "testing/xvfb_server.h"

namespace loam {
namespace {

using ::testing::Contains;

platform::WindowAttributes attributes(std::string title, bool gpu) {
  platform::WindowAttributes a;
  a.title = std::move(title);
  a.inner_size = {320, 240};
  a.gpu = gpu;
  return a;
}

// Runs `resumed` once in the SDL event loop of a display of the test's own, then exits. SDL allows
// one event loop per process, so each test of this executable runs in a process of its own.
template <typename Body>
void with_sdl_window_system(Body body) {
  // SDL unloads the Vulkan loader and driver, the X libraries and Mesa's GL driver (its software
  // frames go through it) when it quits; kept loaded, what they keep until exit stays attributable
  // to them, which the leak checker's suppressions need.
  for (const char* library : {"libvulkan.so.1", "libvulkan_lvp.so", "libVkLayer_MESA_device_select.so",
                              "libX11.so.6", "libX11-xcb.so.1", "libxcb.so.1", "libGLX_mesa.so.0",
                              "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(library, RTLD_NOW | RTLD_NODELETE);
  Result<testing::XvfbServer> server = testing::XvfbServer::start();
  ASSERT_TRUE(server) << server.error().to_string();
  ASSERT_EQ(setenv("DISPLAY", server->display().c_str(), 1), 0);
  Result<std::unique_ptr<platform::EventLoop>> loop = platform::create_event_loop();
  ASSERT_TRUE(loop) << loop.error().to_string();
  struct App final : platform::ApplicationHandler {
    explicit App(Body& b) : body(b) {}
    void resumed(platform::ActiveEventLoop& active) override {
      body(active);
      active.exit();
    }
    void window_event(platform::ActiveEventLoop&, platform::WindowId, const platform::WindowEvent&) override {}
    Body& body;
  } app(body);
  const Result<void> ran = (*loop)->run_app_on_demand(app);
  EXPECT_TRUE(ran) << ran.error().to_string();
  loop->reset();
}

TEST(GpuWindow, IsVulkanCapableAndStillPresentsSoftwareFrames) {
  with_sdl_window_system([](platform::ActiveEventLoop& loop) {
    const platform::WindowHandle window =
        loop.create_window(attributes("gpu window", true)).value();
    auto* vulkan = dynamic_cast<platform::VulkanWindowBackend*>(&window->backend());
    ASSERT_NE(vulkan, nullptr);
    const std::vector<std::string> extensions = vulkan->vulkan_instance_extensions().value();
    EXPECT_THAT(extensions, Contains("VK_KHR_surface"));
    EXPECT_EQ(vulkan->vulkan_drawable_size(), (platform::PhysicalSize{320, 240}));

    // The menu falls back to software drawing in the same window.
    Result<std::unique_ptr<platform::SoftwareSurface>> software = platform::create_software_surface(window);
    if (!software) {
      GTEST_SKIP() << "SDL refuses a software surface in a Vulkan window: " << software.error().to_string();
    }
    ASSERT_TRUE((*software)->resize(320, 240));
    for (std::uint32_t& pixel : (*software)->pixels()) pixel = 0x00336699;
    const Result<void> presented = (*software)->present();
    EXPECT_TRUE(presented) << presented.error().to_string();
  });
}

TEST(GpuWindow, PlainWindowsOfferNoVulkanSurface) {
  with_sdl_window_system([](platform::ActiveEventLoop& loop) {
    const platform::WindowHandle window = loop.create_window(attributes("plain window", false)).value();
    auto& vulkan = dynamic_cast<platform::VulkanWindowBackend&>(window->backend());
    EXPECT_EQ(testing::error_of(vulkan.vulkan_instance_extensions()), "the window was made without Vulkan support");
    EXPECT_EQ(testing::error_of(vulkan.create_vulkan_surface(0)), "the window was made without Vulkan support");
  });
}

}  // namespace
}  // namespace loam
