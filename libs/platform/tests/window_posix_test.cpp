#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/tests/one_frame_app.h"
#include "platform/vulkan_loader.h"
#include "platform/window.h"
#include "testing/own_display.h"
// The X headers' macros (None, Bool) come last.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace loam::platform {
namespace {

// Run in a process of its own on a virtual display: one event loop per process, and a real window
// system, where SDL would otherwise make a window anew to present software frames through OpenGL.
constexpr const char* kOnDisplay = "LOAM_WINDOW_TEST_ON_DISPLAY";

// Starts this test binary again on a display of its own, running the one test named; false in that
// child, where the test goes on to its body.
bool ran_on_a_display_of_its_own(const std::string& test) {
  if (std::getenv(kOnDisplay) != nullptr) return false;
  [&] {
    ASSERT_EQ(std::system("command -v Xvfb >/dev/null 2>&1"), 0) << "Xvfb is not installed";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // No session bus: D-Bus would start one through the bare display, and keep what it made for it.
    // X11 named for the child, whatever video driver the tests before it in this process set.
    const std::string command =
        "env " + std::string(kOnDisplay) + "=1 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent timeout -k 10 120 " +
        loam::testing::on_own_display("env SDL_VIDEODRIVER=x11 '" + self + "' --gtest_filter='" + test + "'") + " 2>&1";
    FILE* run = popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string output;
    std::array<char, 4096> chunk{};
    while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), run)) output.append(chunk.data(), n);
    EXPECT_EQ(pclose(run), 0) << output;
  }();
  return true;
}

TEST(SdlWindow, SoftwareFramesKeepTheVulkanWindowTheMenuFallsBackOn) {
  if (ran_on_a_display_of_its_own("SdlWindow.SoftwareFramesKeepTheVulkanWindowTheMenuFallsBackOn")) return;
  ASSERT_TRUE(vulkan_loader()) << "no Vulkan loader: " << vulkan_loader().error().to_string();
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

// The X library's calls, taken from the library SDL runs on.
struct Xlib {
  void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  template <typename Fn>
  Fn* get(const char* name) const {
    return reinterpret_cast<Fn*>(dlsym(library, name));
  }
};

std::vector<int> g_failed_requests;

TEST(SdlWindow, AnEventSentToAClosedWindowDoesNotEndTheProgramWhereOtherErrorsStillDo) {
  if (ran_on_a_display_of_its_own("SdlWindow.AnEventSentToAClosedWindowDoesNotEndTheProgramWhereOtherErrorsStillDo"))
    return;
  const Xlib x;
  ASSERT_NE(x.library, nullptr) << dlerror();
  // Stands for Xlib's own handler, which would end the process: whatever reaches it is recorded.
  x.get<decltype(XSetErrorHandler)>("XSetErrorHandler")([](Display*, XErrorEvent* error) {
    g_failed_requests.push_back(error->request_code);
    return 0;
  });
  auto loop = create_event_loop();
  ASSERT_TRUE(loop) << loop.error().to_string();

  // SDL's wake-up arrives over a connection of its own, as this one does, after the window has gone.
  Display* other = x.get<decltype(XOpenDisplay)>("XOpenDisplay")(nullptr);
  ASSERT_NE(other, nullptr);
  const auto sync = x.get<decltype(XSync)>("XSync");
  const ::Window gone = x.get<decltype(XCreateSimpleWindow)>("XCreateSimpleWindow")(
      other, RootWindow(other, DefaultScreen(other)), 0, 0, 1, 1, 0, 0, 0);
  x.get<decltype(XDestroyWindow)>("XDestroyWindow")(other, gone);
  sync(other, False);
  XEvent wake{};
  wake.xclient.type = ClientMessage;
  wake.xclient.window = gone;
  wake.xclient.format = 8;
  x.get<decltype(XSendEvent)>("XSendEvent")(other, gone, False, NoEventMask, &wake);
  x.get<decltype(XMapWindow)>("XMapWindow")(other, gone);
  sync(other, False);
  EXPECT_EQ(g_failed_requests, std::vector<int>{X_MapWindow});
  x.get<decltype(XCloseDisplay)>("XCloseDisplay")(other);
}

}  // namespace
}  // namespace loam::platform
