#include <windows.h>
// windows.h comes before every other Windows header.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "d3d12_fixture.h"
#include "gpu/d3d12_backend.h"
#include "gpu/vk_backend.h"
#include "platform/env.h"
#include "platform/native_window.h"
#include "platform/vulkan_loader.h"
#include "platform/window.h"
#include "testing/wait.h"

namespace loam::gpu::testing {
namespace {

using Status = SurfaceTextureStatus;

// Runs `body` once in the SDL event loop, then exits. SDL allows one event loop per process; each
// test runs in a process of its own.
template <typename Body>
void with_window(Body body) {
  Result<std::unique_ptr<platform::EventLoop>> loop = platform::create_event_loop();
  ASSERT_TRUE(loop) << loop.error().to_string();
  struct App final : platform::ApplicationHandler {
    explicit App(Body& b) : body(b) {}
    void resumed(platform::ActiveEventLoop& active) override {
      platform::WindowAttributes a;
      a.title = "d3d12 window";
      a.inner_size = {320, 240};
      a.gpu = true;
      Result<platform::WindowHandle> window = active.create_window(a);
      EXPECT_TRUE(window) << window.error().to_string();
      if (window) body(*window);
      active.exit();
    }
    void window_event(platform::ActiveEventLoop&, platform::WindowId, const platform::WindowEvent&) override {}
    Body& body;
  } app(body);
  const Result<void> ran = (*loop)->run_app_on_demand(app);
  EXPECT_TRUE(ran) << ran.error().to_string();
  loop->reset();
}

Status clear_and_present(const Device& device, const Queue& queue, const Surface& surface, Color colour,
                         std::vector<std::uint8_t>* pixel = nullptr) {
  SurfaceTexture frame = surface.get_current_texture();
  if (!frame.texture) return frame.status;
  const CommandEncoder encoder = device.create_command_encoder("frame");
  encoder.begin_render_pass({"clear", {{.view = frame.texture.create_view(), .clear_value = colour}}}).end();
  Buffer readback;
  if (pixel != nullptr) {
    readback = device.create_buffer(
        {"frame readback", std::uint64_t{kCopyBytesPerRowAlignment} * 2, BufferUsage::MapRead | BufferUsage::CopyDst});
    encoder.copy_texture_to_buffer({.texture = frame.texture, .origin = {3, 4, 0}},
                                   {readback, {0, kCopyBytesPerRowAlignment, 2}}, {2, 2, 1});
  }
  const SubmissionIndex index = queue.submit({encoder.finish()});
  frame.present();
  if (pixel != nullptr) {
    bool mapped = false;
    readback.map_async(MapMode::Read, [&](Result<void> outcome) { mapped = outcome.has_value(); });
    EXPECT_TRUE(device.poll(index, std::chrono::seconds(60)));
    EXPECT_TRUE(mapped);
    if (mapped) {
      const auto bytes = readback.get_mapped_range();
      pixel->assign(bytes.begin(), bytes.begin() + 4);
      readback.unmap();
    }
  }
  return frame.status;
}

class Direct3D12Surface : public Direct3D12Test {
 protected:
  // A surface of the window (320 x 240), configured at that size in sRGB with its frames readable.
  Result<Surface> configured_surface(const platform::WindowHandle& window, SurfaceConfiguration& config) const {
    const Surface surface = LOAM_TRY(instance.create_surface(window));
    std::optional<SurfaceConfiguration> made = surface.default_configuration(adapter, 320, 240);
    if (!made) return fail("the surface offers no configuration");
    config = *made;
    config.format = TextureFormat::Bgra8UnormSrgb;
    config.usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc;
    surface.configure(device, config);
    return surface;
  }

  // A frame cleared to half red and whole blue, presented, and read back as that.
  void expect_drawn(const Surface& surface, std::string_view what) const {
    std::vector<std::uint8_t> pixel;
    EXPECT_EQ(clear_and_present(device, queue, surface, {0.5, 0.0, 1.0, 1.0}, &pixel), Status::Ready);
    ASSERT_EQ(pixel.size(), 4u);
    // Blue, green, red, alpha; 0.5 encoded as sRGB is 188.
    expect_near(pixel.data(), {1.0, 0.0, 188.0 / 255, 1.0}, what);
  }
};

// The swap chain takes the window's size, presents frames that can be read back as the screenshot
// path does, follows the window to a new size, and reports a stale size rather than drawing into it.
TEST_F(Direct3D12Surface, ASwapChainOnAnSdlWindowPresentsAndFollowsResizes) {
  with_window([&](const platform::WindowHandle& window) {
    Result<Surface> made = instance.create_surface(window);
    ASSERT_TRUE(made) << made.error().to_string();
    const Surface surface = *made;
    const SurfaceCapabilities capabilities = surface.capabilities(adapter);
    ASSERT_FALSE(capabilities.formats.empty());
    EXPECT_TRUE(contains(capabilities.usages, TextureUsage::CopySrc));
    std::optional<SurfaceConfiguration> config = surface.default_configuration(adapter, 320, 240);
    ASSERT_TRUE(config);
    config->format = TextureFormat::Bgra8UnormSrgb;
    config->usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc;
    config->present_mode = PresentMode::Fifo;
    surface.configure(device, *config);

    std::vector<std::uint8_t> pixel;
    EXPECT_EQ(clear_and_present(device, queue, surface, {0.5, 0.0, 1.0, 1.0}, &pixel), Status::Ready);
    // Blue, green, red, alpha; 0.5 encoded as sRGB is 188.
    ASSERT_EQ(pixel.size(), 4u);
    expect_near(pixel.data(), {1.0, 0.0, 188.0 / 255, 1.0}, "presented pixel");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(clear_and_present(device, queue, surface, {0, 0, 0, 1}), Status::Ready);

    // Without vsync too.
    config->present_mode = PresentMode::AutoNoVsync;
    surface.configure(device, *config);
    EXPECT_EQ(clear_and_present(device, queue, surface, {0, 0, 0, 1}), Status::Ready);

    window->set_inner_size({400, 300});
    ASSERT_TRUE(loam::testing::wait_until([&] { return window->inner_size() == platform::PhysicalSize{400, 300}; }));
    // The old size is out of date: nothing is acquired until the surface is configured again.
    EXPECT_EQ(surface.get_current_texture().status, Status::Outdated);
    config->width = 400;
    config->height = 300;
    surface.configure(device, *config);
    EXPECT_EQ(clear_and_present(device, queue, surface, {0.5, 0.0, 1.0, 1.0}, &pixel), Status::Ready);
    ASSERT_EQ(pixel.size(), 4u);
    expect_near(pixel.data(), {1.0, 0.0, 188.0 / 255, 1.0}, "pixel after resizing");
  });
}

// A minimised window has no client area, though the window layer keeps its last size: while it lasts
// no frame is acquired, and the swap chain keeps its buffers at the configured size rather than being
// made anew at nothing. Restored, the window takes frames at that size again.
TEST_F(Direct3D12Surface, AMinimisedWindowTakesNoFrameUntilItIsRestored) {
  with_window([&](const platform::WindowHandle& window) {
    SurfaceConfiguration config;
    Result<Surface> made = configured_surface(window, config);
    ASSERT_TRUE(made) << made.error().to_string();
    const Surface surface = *made;
    EXPECT_EQ(clear_and_present(device, queue, surface, {0, 0, 0, 1}), Status::Ready);

    const auto* native = dynamic_cast<const platform::NativeWindowBackend*>(&window->backend());
    ASSERT_NE(native, nullptr);
    const Result<platform::NativeWindow> handle = native->native_window();
    ASSERT_TRUE(handle) << handle.error().to_string();
    const HWND hwnd = reinterpret_cast<HWND>(handle->handle);
    // First kept as it is, as the renderer keeps it through a resize to nothing; then configured
    // again while minimised, as a caller does that is told its frame is out of date.
    for (const bool configured_minimised : {false, true}) {
      SCOPED_TRACE(configured_minimised);
      ShowWindow(hwnd, SW_MINIMIZE);
      ASSERT_TRUE(loam::testing::wait_until([&] { return IsIconic(hwnd) != 0; }));
      if (configured_minimised) surface.configure(device, config);
      for (int frame = 0; frame < 3; ++frame) {
        const SurfaceTexture skipped = surface.get_current_texture();
        EXPECT_EQ(skipped.status, Status::Occluded);
        EXPECT_FALSE(skipped.texture);
      }
      ShowWindow(hwnd, SW_RESTORE);
      ASSERT_TRUE(loam::testing::wait_until([&] { return IsIconic(hwnd) == 0; }));
      EXPECT_EQ(window->inner_size(), (platform::PhysicalSize{320, 240}));
      // Configured while minimised, the surface took no buffers: it asks to be configured again.
      if (configured_minimised) {
        EXPECT_EQ(surface.get_current_texture().status, Status::Outdated);
        surface.configure(device, config);
      }
      expect_drawn(surface, "pixel after restoring");
    }
  });
}

// A machine whose Vulkan loader cannot be opened (SDL's, named by its SDL_VULKAN_LIBRARY; Wine's
// Direct3D 12 opens its own): the window is made without Vulkan, the Vulkan attempt fails at its loader,
// and Direct3D 12 presents to the window all the same.
TEST_F(Direct3D12Surface, AWindowWithoutTheVulkanLoaderPresentsOnDirect3D12) {
  ASSERT_TRUE(platform::set_env_var("SDL_VULKAN_LIBRARY", "loam-refused-vulkan-1.dll"));
  with_window([&](const platform::WindowHandle& window) {
    const Result<Instance> vulkan = create_vulkan_instance({.backend = Backend::Vulkan});
    ASSERT_FALSE(vulkan);
    EXPECT_NE(vulkan.error().to_string().find(platform::kVulkanLoaderUnavailable), std::string::npos)
        << vulkan.error().to_string();
    const auto* backend = dynamic_cast<const platform::VulkanWindowBackend*>(&window->backend());
    ASSERT_NE(backend, nullptr);
    EXPECT_FALSE(backend->vulkan_instance_extensions());

    SurfaceConfiguration config;
    Result<Surface> made = configured_surface(window, config);
    ASSERT_TRUE(made) << made.error().to_string();
    expect_drawn(*made, "presented pixel");
  });
  EXPECT_TRUE(platform::unset_env_var("SDL_VULKAN_LIBRARY"));
}

// A device the runtime removes (DXGI_ERROR_DEVICE_REMOVED) is reported lost once, with that result,
// by whichever call learns of it first: a frame's Present, or the fence read of a submission or a poll.
TEST(Direct3D12RemovedDevice, PresentSubmitAndPollReportTheDeviceLostOnce) {
  struct Report {
    DeviceLostReason reason;
    std::string message;
  };
  // One window for every case: a process has one event loop.
  with_window([&](const platform::WindowHandle& window) {
    for (const std::string_view first : {"present", "submit", "poll"}) {
      SCOPED_TRACE(first);
      // Before the device: dropping it reports its destruction.
      std::vector<Report> reports;
      std::atomic<bool> removed{false};
      Direct3D12Options options;
      options.removed = [&] { return removed.load(); };
      const Result<Instance> instance = create_direct3d12_instance({.backend = Backend::Direct3D12}, options);
      ASSERT_TRUE(instance) << instance.error().to_string();
      const std::optional<Adapter> adapter = instance->request_adapter({});
      ASSERT_TRUE(adapter);
      const Result<Device> device = adapter->request_device({.label = "removed device"});
      ASSERT_TRUE(device) << device.error().to_string();
      const Queue queue = device->queue();
      device->set_device_lost_callback([&](DeviceLostReason reason, std::string_view message) {
        reports.push_back({reason, std::string(message)});
      });
      Result<Surface> made = instance->create_surface(window);
      ASSERT_TRUE(made) << made.error().to_string();
      const Surface surface = *made;
      std::optional<SurfaceConfiguration> config = surface.default_configuration(*adapter, 320, 240);
      ASSERT_TRUE(config);
      config->usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc;
      surface.configure(*device, *config);
      EXPECT_EQ(clear_and_present(*device, queue, surface, {0, 0, 0, 1}), Status::Ready);
      EXPECT_TRUE(reports.empty());

      if (first == "present") {
        removed = true;
        clear_and_present(*device, queue, surface, {0, 0, 0, 1});
      } else if (first == "submit") {
        removed = true;
        queue.submit({device->create_command_encoder("after removal").finish()});
      } else {
        const SubmissionIndex index = queue.submit({device->create_command_encoder("before removal").finish()});
        removed = true;
        EXPECT_FALSE(device->poll(index, std::chrono::seconds(10)));
      }
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].reason, DeviceLostReason::Unknown);
      EXPECT_NE(reports[0].message.find("the Direct3D 12 device was removed (HRESULT 0x887A0005"), std::string::npos)
          << reports[0].message;
      // Every later call that learns of it again stays quiet.
      clear_and_present(*device, queue, surface, {0, 0, 0, 1});
      EXPECT_FALSE(device->poll(queue.submit({}), std::chrono::seconds(10)));
      EXPECT_EQ(reports.size(), 1u);
      reports.clear();
    }
  });
}

}  // namespace
}  // namespace loam::gpu::testing
