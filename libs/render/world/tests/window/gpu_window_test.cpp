/*
 * Opens real windows on a virtual X display and draws into them through Vulkan, or Direct3D 12
 * where it exists. with_sdl_window_system starts the display, runs a test's body once from the
 * event loop's resumed call and then takes the loop down. The bodies build a renderer or a bare
 * surface for a window, present frames and check statuses, sizes and the lines written to standard
 * error. Tests that use ValidatedVulkan read its messages only after the loop has gone, so
 * messages from teardown count too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "gpu/d3d12_backend.h"
#include "gpu/vk_backend.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/testing/system.h"
#include "platform/testing/xvfb_server.h"
#include "platform/window.h"
#include "render/world/graphics_backend.h"
#include "render/world/tests/window/validated_vulkan.h"
#include "testing/result_text.h"
#include "testing/wait.h"

namespace loam {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;
using testing::ValidatedVulkan;
using Status = gpu::SurfaceTextureStatus;

// The gpu flag decides whether the window is made with Vulkan support. The 320 x 240 size is the
// one the tests later expect of drawable areas and surface images.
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
  testing::keep_loaded({"libvulkan.so.1", "libvulkan_lvp.so", "libVkLayer_MESA_device_select.so", "libX11.so.6",
                        "libX11-xcb.so.1", "libxcb.so.1", "libGLX_mesa.so.0",
                        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libVkLayer_khronos_validation.so"});
  // A failed ASSERT here returns from this helper only: the body never runs, yet the calling test
  // goes on with whatever follows the call.
  Result<testing::XvfbServer> server = testing::XvfbServer::start();
  ASSERT_TRUE(server) << server.error().to_string();
  // The event loop finds its display through this variable, so it has to be set before the loop is
  // created.
  ASSERT_TRUE(platform::set_env_var("DISPLAY", server->display()));
  Result<std::unique_ptr<platform::EventLoop>> loop = platform::create_event_loop();
  ASSERT_TRUE(loop) << loop.error().to_string();
  struct App final : platform::ApplicationHandler {
    explicit App(Body& b) : body(b) {}
    void resumed(platform::ActiveEventLoop& active) override {
      body(active);
      // Reached also when an ASSERT or a skip ends the body early, since those return from the
      // body alone; without it the loop would keep running.
      active.exit();
    }
    void window_event(platform::ActiveEventLoop&, platform::WindowId, const platform::WindowEvent&) override {}
    // A reference is enough because app and the body both live until the loop has returned.
    Body& body;
  } app(body);
  const Result<void> ran = (*loop)->run_app_on_demand(app);
  EXPECT_TRUE(ran) << ran.error().to_string();
  // Takes the loop down while the display server it talks to is still running.
  loop->reset();
}

TEST(GpuWindow, IsVulkanCapableAndStillPresentsSoftwareFrames) {
  with_sdl_window_system([](platform::ActiveEventLoop& loop) {
    const platform::WindowHandle window = loop.create_window(attributes("gpu window", true)).value();
    // The pointer form of the cast gives null for a back end without Vulkan, which the next line
    // turns into a test failure instead of an exception.
    auto* vulkan = dynamic_cast<platform::VulkanWindowBackend*>(&window->backend());
    ASSERT_NE(vulkan, nullptr);
    const std::vector<std::string> extensions = vulkan->vulkan_instance_extensions().value();
    EXPECT_THAT(extensions, Contains("VK_KHR_surface"));
    EXPECT_EQ(vulkan->vulkan_drawable_size(), (platform::PhysicalSize{320, 240}));

    // The menu falls back to software drawing in the same window.
    Result<std::unique_ptr<platform::SoftwareSurface>> software = platform::create_software_surface(window);
    if (!software) {
      // Skipping returns from the body only; the handler still asks the loop to exit.
      GTEST_SKIP() << "SDL refuses a software surface in a Vulkan window: " << software.error().to_string();
    }
    // The surface gets its size before its pixels are written, as the size sets how many there
    // are: 320 x 240 = 76800.
    ASSERT_TRUE((*software)->resize(320, 240));
    for (std::uint32_t& pixel : (*software)->pixels()) pixel = 0x00336699;
    const Result<void> presented = (*software)->present();
    EXPECT_TRUE(presented) << presented.error().to_string();
  });
}

TEST(GpuWindow, PlainWindowsOfferNoVulkanSurface) {
  with_sdl_window_system([](platform::ActiveEventLoop& loop) {
    const platform::WindowHandle window = loop.create_window(attributes("plain window", false)).value();
    // A plain window's back end has the Vulkan interface as well, so the cast must succeed; the
    // refusal comes from the calls, as an error result.
    auto& vulkan = dynamic_cast<platform::VulkanWindowBackend&>(window->backend());
    EXPECT_EQ(testing::error_of(vulkan.vulkan_instance_extensions()), "the window was made without Vulkan support");
    // A zero instance will do, because the expected error is about the window and not about the
    // instance.
    EXPECT_EQ(testing::error_of(vulkan.create_vulkan_surface(0)), "the window was made without Vulkan support");
  });
}

// Acquires, clears and presents one frame; the acquisition's outcome.
Status present_cleared(Renderer& renderer) {
  gpu::SurfaceTexture frame = renderer.surface.get_current_texture();
  // Without an image there is nothing to draw or present, and the status tells the caller why, for
  // example Outdated after a resize.
  if (!frame.texture) return frame.status;
  const gpu::CommandEncoder encoder = renderer.device.create_command_encoder("frame");
  // The renderer's own depth buffer is attached beside the window image, so a frame drawn after a
  // resize uses both at their new sizes.
  gpu::RenderPassDescriptor pass{"clear",
                                 {{.view = frame.texture.create_view(), .clear_value = {0.2, 0.4, 0.6, 1}}},
                                 gpu::RenderPassDepthStencilAttachment{.view = renderer.depth_buffer.view}};
  encoder.begin_render_pass(pass).end();
  // The clear is submitted before the image is presented, so that the presented image has its
  // content.
  renderer.queue.submit({encoder.finish()});
  frame.present();
  // A presented frame can still report Suboptimal, so callers must not take Ready as the only sign
  // of success.
  return frame.status;
}

TEST(GpuWindow, RendererPresentsThroughTheWindowSwapchain) {
  // Declared outside the body because its callbacks point back to it: it has to outlive the
  // instance, the renderer and the loop.
  ValidatedVulkan vulkan;
  with_sdl_window_system([&](platform::ActiveEventLoop& loop) {
    RendererInputs inputs;
    inputs.window = loop.create_window(attributes("renderer window", true)).value();
    inputs.block_atlas = RgbaImage::blank(16, 16);
    ::testing::internal::CaptureStderr();
    Result<Renderer> created = init_graphics_backend(inputs, vulkan.factory);
    // The whole output is compared, so the Direct3D 12 line must be there and the Vulkan attempt
    // that follows must print nothing.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "DirectX 12 initialization failed: Direct3D 12 is not available in this build\n");
    ASSERT_TRUE(created) << created.error().to_string();
    // Moved into a plain variable so that the renderer can be released by assignment at the end of
    // the body.
    Renderer renderer = std::move(*created);
    EXPECT_EQ(renderer.instance.backend(), gpu::Backend::Vulkan);
    EXPECT_EQ(renderer.surface_config.format, gpu::TextureFormat::Bgra8UnormSrgb);
    EXPECT_TRUE(renderer.can_capture);
    EXPECT_EQ(renderer.surface_config.width, 320u);
    EXPECT_EQ(present_cleared(renderer), Status::Ready);

    inputs.window->set_inner_size({400, 300});
    // Resizing the window does not resize the renderer; its surface and depth buffer follow
    // through this call.
    renderer.resize_surface(400, 300);
    EXPECT_EQ(renderer.surface_config.width, 400u);
    EXPECT_EQ(renderer.depth_buffer.texture.size(), (gpu::Extent3d{400, 300, 1}));
    // The X server takes the new size in its own time; until then the surface is out of date and,
    // as the frame recording does, is configured again.
    int presented = 0;
    // Polls until ten frames have been presented. They need not be in a row: an Outdated frame
    // configures the surface again and leaves the count as it is.
    const bool settled = testing::wait_until(
        [&] {
          const Status status = present_cleared(renderer);
          if (status == Status::Ready || status == Status::Suboptimal) return ++presented == 10;
          // An unexpected status is reported and ends the wait at once by returning true, rather
          // than running into the time limit.
          if (status != Status::Outdated) {
            ADD_FAILURE() << gpu::surface_status_name(status);
            return true;
          }
          renderer.surface.configure(renderer.device, renderer.surface_config);
          return false;
        },
        std::chrono::milliseconds(10));
    EXPECT_TRUE(settled);
    // The wait also counts as settled after an unexpected status, so the number of frames is
    // checked separately.
    EXPECT_EQ(presented, 10);
    // The renderer goes first, as its surface belongs to the window that inputs holds; both go
    // before the event loop does.
    renderer = {};
    inputs = {};
  });
  EXPECT_THAT(vulkan.take_messages(), IsEmpty());
}

// A Direct3D 12 device that cannot be created (a feature level no device has): the renderer says so in
// one line and draws through Vulkan. Where Direct3D 12 does not exist the attempt fails before it.
TEST(GpuWindow, ADirect3D12DeviceThatCannotBeCreatedFallsBackToVulkanInOneLine) {
  ValidatedVulkan vulkan;
  // Puts a real Direct3D 12 attempt in place of the factory's refusal, with options that make
  // device creation fail.
  vulkan.factory.set(gpu::Backend::Direct3D12, [](const gpu::InstanceDescriptor& descriptor) {
    gpu::Direct3D12Options options;
    options.feature_level = 0xf000;
    return gpu::create_direct3d12_instance(descriptor, options);
  });
  with_sdl_window_system([&](platform::ActiveEventLoop& loop) {
    RendererInputs inputs;
    inputs.window = loop.create_window(attributes("fallback window", true)).value();
    inputs.block_atlas = RgbaImage::blank(16, 16);
    ::testing::internal::CaptureStderr();
    Result<Renderer> created = init_graphics_backend(inputs, vulkan.factory);
    const std::string lines = ::testing::internal::GetCapturedStderr();
    // One newline means one line: the failed first attempt is reported once, and the Vulkan
    // attempt adds nothing.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    if (testing::direct3d12_exists()) {
      // Only the start is compared, up to the prefix of the error code, so the code itself may
      // vary.
      EXPECT_TRUE(
          lines.starts_with("DirectX 12 initialization failed: cannot create GPU device: "
                            "D3D12CreateDevice failed (HRESULT 0x"))
          << lines;
    } else {
      EXPECT_EQ(lines, "DirectX 12 initialization failed: Direct3D 12 is not available in this build\n");
    }
    ASSERT_TRUE(created) << created.error().to_string();
    EXPECT_EQ(created->instance.backend(), gpu::Backend::Vulkan);
    // Drawing a frame shows that the failed attempt left the window fit for a Vulkan surface.
    EXPECT_EQ(present_cleared(*created), Status::Ready);
    *created = {};
    inputs = {};
  });
  EXPECT_THAT(vulkan.take_messages(), IsEmpty());
}

// The program's own factory: where Direct3D 12 exists (Windows) the renderer is made on it with no
// line on standard error, and its swap chain presents, follows a resize and takes vsync off; elsewhere
// the attempt fails in its one line and the renderer is made on Vulkan.
TEST(GpuWindow, TheProgramsFactoryMakesTheRendererOnDirect3D12WhereItExists) {
  // Tries to make an instance directly and drops it again; the result chooses which outcome the
  // rest of the test expects.
  const bool direct3d12 = gpu::create_direct3d12_instance({.backend = gpu::Backend::Direct3D12}).has_value();
  with_sdl_window_system([&](platform::ActiveEventLoop& loop) {
    RendererInputs inputs;
    inputs.window = loop.create_window(attributes("first back end window", true)).value();
    inputs.block_atlas = RgbaImage::blank(16, 16);
    ::testing::internal::CaptureStderr();
    // Called without a factory, so the default one is used. ValidatedVulkan takes no part here and
    // no validation messages are collected.
    Result<Renderer> created = init_graphics_backend(inputs);
    // The capture is ended before the ASSERT below, which would otherwise leave the body with
    // standard error still captured.
    const std::string lines = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(created) << created.error().to_string();
    if (direct3d12) {
      EXPECT_EQ(lines, "");
      EXPECT_EQ(created->instance.backend(), gpu::Backend::Direct3D12);
    } else {
      EXPECT_EQ(lines, "DirectX 12 initialization failed: Direct3D 12 is not available in this build\n");
      EXPECT_EQ(created->instance.backend(), gpu::Backend::Vulkan);
    }
    EXPECT_EQ(present_cleared(*created), Status::Ready);
    inputs.window->set_inner_size({400, 300});
    created->resize_surface(400, 300);
    EXPECT_EQ(created->depth_buffer.texture.size(), (gpu::Extent3d{400, 300, 1}));
    // One frame is tried without waiting for the window system to take the new size, so Outdated
    // is accepted and only a lost surface fails.
    EXPECT_NE(present_cleared(*created), Status::Lost);
    created->set_vsync(false);
    // Checks the mode asked for in the configuration; the frame after it shows that the surface
    // outlived the change.
    EXPECT_EQ(created->surface_config.present_mode, gpu::PresentMode::AutoNoVsync);
    EXPECT_NE(present_cleared(*created), Status::Lost);
    *created = {};
    inputs = {};
  });
}

TEST(GpuWindow, SwapchainSurfaceOffersTheWindowSystemsChoices) {
  ValidatedVulkan vulkan;
  with_sdl_window_system([&](platform::ActiveEventLoop& loop) {
    const platform::WindowHandle window = loop.create_window(attributes("surface window", true)).value();
    const gpu::Instance instance = vulkan.factory.create({.backend = gpu::Backend::Vulkan}).value();
    const gpu::Surface surface = instance.create_surface(window).value();
    // Asking with the surface limits the choice to adapters that can present to this window.
    const std::optional<gpu::Adapter> adapter = instance.request_adapter({.compatible_surface = surface});
    ASSERT_TRUE(adapter);
    const gpu::SurfaceCapabilities caps = surface.capabilities(*adapter);
    EXPECT_THAT(caps.formats, Contains(gpu::TextureFormat::Bgra8UnormSrgb));
    EXPECT_THAT(caps.formats, Contains(gpu::TextureFormat::Bgra8Unorm));
    EXPECT_THAT(caps.present_modes, Contains(gpu::PresentMode::Fifo));
    EXPECT_TRUE(gpu::contains(caps.usages, gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc));
    EXPECT_THAT(caps.alpha_modes, Contains(gpu::CompositeAlphaMode::Opaque));
    const gpu::SurfaceConfiguration defaults = surface.default_configuration(*adapter, 320, 240).value();
    // The defaults take the first entry of each list, so the order in which capabilities are
    // listed matters.
    EXPECT_EQ(defaults.format, caps.formats.front());
    EXPECT_EQ(defaults.present_mode, caps.present_modes.front());
    EXPECT_EQ(defaults.usage, gpu::TextureUsage::RenderAttachment);
    EXPECT_EQ(defaults.desired_maximum_frame_latency, 2u);

    const gpu::Device device = adapter->request_device({.label = "surface test device"}).value();
    EXPECT_EQ(surface.get_current_texture().status, Status::Validation);  // not configured yet

    // A size the window does not have stays out of date until one matches.
    gpu::SurfaceConfiguration config = defaults;
    config.width = 200;
    surface.configure(device, config);
    // The window is 320 wide and the configuration says 200, so no image is handed out.
    EXPECT_EQ(surface.get_current_texture().status, Status::Outdated);

    for (const gpu::PresentMode mode : {gpu::PresentMode::AutoNoVsync, gpu::PresentMode::AutoVsync}) {
      // Starting again from the defaults undoes the width of 200, and each mode then differs from
      // them in its present mode alone.
      config = defaults;
      config.present_mode = mode;
      surface.configure(device, config);
      gpu::SurfaceTexture frame = surface.get_current_texture();
      ASSERT_EQ(frame.status, Status::Ready);
      EXPECT_EQ(frame.texture.size(), (gpu::Extent3d{320, 240, 1}));
      EXPECT_EQ(surface.get_current_texture().status, Status::Validation);  // the first is still held
      // Dropping the frame gives its image back; while it is held, a second acquisition is refused
      // as a validation error.
      frame = {};
      // Dropped unpresented, the image is handed out again.
      gpu::SurfaceTexture again = surface.get_current_texture();
      ASSERT_EQ(again.status, Status::Ready);
      const gpu::CommandEncoder encoder = device.create_command_encoder("frame");
      encoder.begin_render_pass({"clear", {{.view = again.texture.create_view(), .clear_value = {1, 0, 0, 1}}}, {}})
          .end();
      device.queue().submit({encoder.finish()});
      // Presenting ends the use of this image before the next mode configures the surface again.
      again.present();
    }
  });
  EXPECT_THAT(vulkan.take_messages(), IsEmpty());
}

TEST(GpuWindow, PlainWindowsFailTheVulkanAttemptAtTheirSurface) {
  ValidatedVulkan vulkan;
  with_sdl_window_system([&](platform::ActiveEventLoop& loop) {
    RendererInputs inputs;
    inputs.window = loop.create_window(attributes("plain window", false)).value();
    inputs.block_atlas = RgbaImage::blank(16, 16);
    ::testing::internal::CaptureStderr();
    const Result<Renderer> created = init_graphics_backend(inputs, vulkan.factory);
    const std::string lines = ::testing::internal::GetCapturedStderr();
    // Both attempts fail, and the error lists them one per line in the order they were tried.
    EXPECT_EQ(testing::error_of(created),
              "could not initialize a graphics backend:\n"
              "DirectX 12: Direct3D 12 is not available in this build\n"
              "Vulkan: cannot create window surface: the window was made without Vulkan support");
    // Only a part is looked for, since the output can also hold the line of the Direct3D 12
    // attempt.
    EXPECT_THAT(lines, ::testing::HasSubstr("Vulkan initialization failed: cannot create window surface"));
  });
  // The window is refused before any wrong call reaches Vulkan, so the validation layer has
  // nothing to report.
  EXPECT_THAT(vulkan.take_messages(), IsEmpty());
}

}  // namespace
}  // namespace loam
