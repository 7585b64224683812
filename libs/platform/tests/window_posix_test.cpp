#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/tests/one_frame_app.h"
#include "platform/vulkan_loader.h"
#include "platform/window.h"

namespace loam::platform {
namespace {

// Run in a process of its own on a virtual display: one event loop per process, and a real window
// system, where SDL would otherwise make a window anew to present software frames through OpenGL.
constexpr const char* kOnDisplay = "LOAM_WINDOW_TEST_ON_DISPLAY";

TEST(SdlWindow, SoftwareFramesKeepTheVulkanWindowTheMenuFallsBackOn) {
  if (std::getenv(kOnDisplay) == nullptr) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const char* first = std::getenv("LOAM_FIRST_DISPLAY");
    const unsigned display = first != nullptr && *first != '\0'
                                 ? static_cast<unsigned>(std::strtoul(first, nullptr, 10)) + getpid() % 10
                                 : 1000 + static_cast<unsigned>(getpid()) % 30000;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // No session bus: D-Bus would start one through the bare display, and keep what it made for it.
    const std::string command = "env " + std::string(kOnDisplay) +
                                "=1 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent timeout -k 10 120 xvfb-run -a -n " +
                                std::to_string(display) + " -s '-noreset -screen 0 1280x720x24' '" + self +
                                "' --gtest_filter=SdlWindow.SoftwareFramesKeepTheVulkanWindowTheMenuFallsBackOn 2>&1";
    FILE* run = popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string output;
    std::array<char, 4096> chunk{};
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), run)) output.append(chunk.data(), n);
    EXPECT_EQ(pclose(run), 0) << output;
    return;
  }
  if (!vulkan_loader()) GTEST_SKIP() << "no Vulkan loader";
  auto loop = create_event_loop();
  ASSERT_TRUE(loop) << loop.error().to_string();
  struct GpuWindowApp : OneFrameApp {
    void resumed(ActiveEventLoop& loop) override {
      WindowAttributes attributes;
      attributes.title = "Voxelmoor 26.3";
      attributes.inner_size = {320, 240};
      attributes.gpu = true;
      auto created = loop.create_window(attributes);
      ASSERT_TRUE(created) << created.error().to_string();
      window = std::move(*created);
      vulkan = dynamic_cast<const VulkanWindowBackend*>(&window->backend());
      ASSERT_NE(vulkan, nullptr);
      ASSERT_TRUE(vulkan->vulkan_instance_extensions());
      auto surface_or = create_software_surface(window);
      ASSERT_TRUE(surface_or) << surface_or.error().to_string();
      surface = std::move(*surface_or);
    }
    const VulkanWindowBackend* vulkan = nullptr;
  } app;
  ASSERT_TRUE((*loop)->run_app_on_demand(app));
  ASSERT_EQ(app.frames, 1);
  // Still the window it was made as, Vulkan surfaces and all: the menu's GPU renderer may fail and
  // leave it to software frames at any time, and the player's window must stay where it was.
  const Result<std::vector<std::string>> extensions = app.vulkan->vulkan_instance_extensions();
  EXPECT_TRUE(extensions) << extensions.error().to_string();
}

}  // namespace
}  // namespace loam::platform
