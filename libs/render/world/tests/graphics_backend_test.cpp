/*
 * Runs renderer creation, resizing and vsync changes against a recording backend that turns each
 * GPU call into a line of text, so no real device takes part. RecordingOptions decides what the
 * pretend machine offers or refuses, and Machine supplies the inputs and factory built on it. The
 * tests then compare the resulting Renderer, the recorded calls and the messages on stderr.
 * take_trace() also empties the record, so a check made after it sees only later calls.
 */
#include "render/world/graphics_backend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recording_machine.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gpu::TextureFormat;
using gpu::TextureUsage;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using render_testing::lines_of;
using render_testing::Machine;

// The first attempt may fail without ending the start-up: its reason goes to stderr and the next
// backend is tried.
TEST(GraphicsBackend, DirectX12FailsOnceAndVulkanBuildsTheRenderer) {
  Machine machine;
  const RendererInputs inputs = machine.inputs();
  ::testing::internal::CaptureStderr();
  Result<Renderer> renderer = init_graphics_backend(inputs, machine.factory);
  const std::string err = ::testing::internal::GetCapturedStderr();

  ASSERT_TRUE(renderer) << renderer.error().to_string();
  // ElementsAre allows exactly one line, so the Vulkan attempt must write nothing when it
  // succeeds.
  EXPECT_THAT(lines_of(err),
              ElementsAre("DirectX 12 initialization failed: Direct3D 12 is not available in this build"));
  EXPECT_EQ(renderer->instance.backend(), gpu::Backend::Vulkan);
  EXPECT_EQ(renderer->device.label(), "Voxelmoor Loam device");
  EXPECT_TRUE(renderer->queue);
  const gpu::SurfaceConfiguration& config = renderer->surface_config;
  EXPECT_EQ(config.format, TextureFormat::Bgra8UnormSrgb);
  EXPECT_EQ(config.usage, TextureUsage::RenderAttachment | TextureUsage::CopySrc);
  // Follows from CopySrc in the surface usage above; without it a presented frame could not be
  // copied out.
  EXPECT_TRUE(renderer->can_capture);
  EXPECT_EQ(config.present_mode, gpu::PresentMode::AutoVsync);
  EXPECT_EQ(config.alpha_mode, gpu::CompositeAlphaMode::Auto);
  EXPECT_EQ(config.desired_maximum_frame_latency, 2u);
  EXPECT_EQ(config.width, 1280u);
  EXPECT_EQ(config.height, 720u);
  EXPECT_EQ(renderer->depth_buffer.texture.size(), (gpu::Extent3d{1280, 720, 1}));
  EXPECT_FALSE(renderer->is_device_lost());
  EXPECT_THAT(machine.errors, IsEmpty());

  // The steps run in their fixed order: instance, surface, adapter, device, configuration, depth buffer,
  // then the second stage.
  const std::vector<std::string> trace = machine.backend.trace();
  std::vector<std::string> heads;
  // Keeps the first word of each line, the name of the call. For a line without a space find()
  // gives npos and the whole line is kept.
  for (const std::string& line : trace) heads.push_back(line.substr(0, line.find(' ')));
  // Eight entries are the seven calls of the first stage plus the first call of the second. As the
  // list begins with create_instance and request_adapter, the failed DirectX 12 attempt has left
  // nothing in the record.
  heads.resize(8);
  EXPECT_THAT(heads, ElementsAre("create_instance", "create_surface", "request_adapter", "request_device",
                                 "configure_surface", "create_texture", "create_view", "create_buffer"));
  // The call name alone would fit any buffer, so the label confirms that the second stage begins
  // with the camera uniform.
  EXPECT_THAT(trace[7], HasSubstr("\"camera uniform\""));
  // The adapter is requested for a given surface, which is why the surface has to be created
  // first.
  EXPECT_THAT(trace[2], HasSubstr("power=high-performance fallback=allowed surface=yes"));
  EXPECT_THAT(trace[5], HasSubstr("\"depth buffer\" 1280x720x1 depth32float usage=render-attachment"));
}

// The combined error repeats each reason on a line of its own, in the order of the attempts, under
// a common heading. Stderr carries the same reasons with slightly different wording, one line per
// attempt.
TEST(GraphicsBackend, BothAttemptsFailingListsThemInBackendOrder) {
  gpu::RecordingOptions options;
  options.surface_failure = "no display";
  Machine machine(options);
  const RendererInputs inputs = machine.inputs();
  ::testing::internal::CaptureStderr();
  Result<Renderer> renderer = init_graphics_backend(inputs, machine.factory);
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_THAT(lines_of(err), ElementsAre("DirectX 12 initialization failed: Direct3D 12 is not available in this build",
                                         "Vulkan initialization failed: cannot create window surface: no display"));
  EXPECT_EQ(testing::error_of(renderer),
            "could not initialize a graphics backend:\n"
            "DirectX 12: Direct3D 12 is not available in this build\n"
            "Vulkan: cannot create window surface: no display");
}

// Each case departs from a working machine in one respect, so the message can be traced to that
// one step. Lacking a format and lacking a present mode share a message.
TEST(GraphicsBackend, EachFirstStageFailureHasItsMessage) {
  struct Case {
    const char* name;
    gpu::RecordingOptions options;
    RgbaImage atlas;
    std::string error;
  };
  gpu::RecordingOptions no_adapter;
  no_adapter.adapters.clear();
  gpu::RecordingOptions no_device;
  no_device.device_failure = "out of memory";
  gpu::RecordingOptions no_format;
  no_format.surface.formats.clear();
  gpu::RecordingOptions no_present_mode;
  no_present_mode.surface.present_modes.clear();
  // The limit is inclusive: a side of 8192 is accepted and 8193 is refused. The oversized images
  // carry no pixels, as the check needs only width and height, while the accepted one is a full
  // blank image because its creation goes through.
  const std::vector<Case> cases{
      {"no adapter", no_adapter, RgbaImage::blank(16, 16), "no compatible GPU adapter"},
      {"device refused", no_device, RgbaImage::blank(16, 16), "cannot create GPU device: out of memory"},
      {"atlas too wide", {}, RgbaImage{8193, 16, {}}, "texture atlas 8193x16 exceeds GPU limit 8192"},
      {"atlas too tall", {}, RgbaImage{16, 8193, {}}, "texture atlas 16x8193 exceeds GPU limit 8192"},
      {"atlas at the limit", {}, RgbaImage::blank(8192, 1), testing::kSuccess},
      {"no format", no_format, RgbaImage::blank(16, 16), "surface has no compatible configuration"},
      {"no present mode", no_present_mode, RgbaImage::blank(16, 16), "surface has no compatible configuration"},
  };
  for (const Case& c : cases) {
    // A machine for each case keeps recorded calls and errors from leaking into the next one.
    Machine machine(c.options);
    RendererInputs inputs = machine.inputs();
    inputs.block_atlas = c.atlas;
    EXPECT_EQ(testing::error_of(create_renderer_for_backend(gpu::Backend::Vulkan, inputs, machine.factory)), c.error)
        << c.name;
    // A refusal comes back as a Result and must not show up as a backend error too; an oversized
    // atlas, for instance, is turned down before the device can complain about it.
    EXPECT_THAT(machine.errors, IsEmpty()) << c.name;
  }
}

// The first fields of a case are what the surface and window offer, the last three what the
// renderer must choose.
TEST(GraphicsBackend, SurfaceConfigurationFollowsTheCapabilities) {
  struct Case {
    const char* name;
    std::vector<TextureFormat> formats;
    TextureUsage usages;
    platform::PhysicalSize window;
    bool vsync;
    TextureFormat format;
    TextureUsage usage;
    platform::PhysicalSize configured;
  };
  // The two usages a configuration can end up with in these cases: drawing only, or drawing plus
  // copying for captures.
  constexpr TextureUsage kAttachment = TextureUsage::RenderAttachment;
  constexpr TextureUsage kCapture = TextureUsage::RenderAttachment | TextureUsage::CopySrc;
  // The first sRGB format in the offered order wins, even behind a plain one; without any, the
  // first format is taken. A zero side is raised to 1, so 640x0 is configured as 640x1. CopySrc is
  // requested only where it is offered, and an offered TextureBinding is not picked up.
  const std::vector<Case> cases{
      {"minimised window",
       {TextureFormat::Bgra8UnormSrgb},
       kCapture,
       {0, 0},
       true,
       TextureFormat::Bgra8UnormSrgb,
       kCapture,
       {1, 1}},
      {"one zero side",
       {TextureFormat::Bgra8UnormSrgb},
       kCapture,
       {640, 0},
       true,
       TextureFormat::Bgra8UnormSrgb,
       kCapture,
       {640, 1}},
      {"unorm only",
       {TextureFormat::Rgba8Unorm, TextureFormat::Bgra8Unorm},
       kCapture,
       {320, 240},
       true,
       TextureFormat::Rgba8Unorm,
       kCapture,
       {320, 240}},
      {"sRGB second",
       {TextureFormat::Bgra8Unorm, TextureFormat::Bgra8UnormSrgb},
       kCapture,
       {320, 240},
       true,
       TextureFormat::Bgra8UnormSrgb,
       kCapture,
       {320, 240}},
      {"first sRGB of two",
       {TextureFormat::Bgra8Unorm, TextureFormat::Rgba8UnormSrgb, TextureFormat::Bgra8UnormSrgb},
       kCapture,
       {320, 240},
       true,
       TextureFormat::Rgba8UnormSrgb,
       kCapture,
       {320, 240}},
      {"no copy source",
       {TextureFormat::Bgra8UnormSrgb},
       kAttachment | TextureUsage::TextureBinding,
       {320, 240},
       false,
       TextureFormat::Bgra8UnormSrgb,
       kAttachment,
       {320, 240}},
  };
  for (const Case& c : cases) {
    gpu::RecordingOptions options;
    options.surface.formats = c.formats;
    options.surface.usages = c.usages;
    Machine machine(options);
    RendererInputs inputs = machine.inputs(c.window);
    inputs.vsync = c.vsync;
    Result<Renderer> renderer = create_renderer_for_backend(gpu::Backend::Vulkan, inputs, machine.factory);
    ASSERT_TRUE(renderer) << c.name << ": " << renderer.error().to_string();
    const gpu::SurfaceConfiguration& config = renderer->surface_config;
    EXPECT_EQ(config.format, c.format) << c.name;
    EXPECT_EQ(config.usage, c.usage) << c.name;
    // Capturing is possible exactly when CopySrc was granted, so the flag is derived from the
    // expected usage instead of being listed in each case.
    EXPECT_EQ(renderer->can_capture, c.usage == kCapture) << c.name;
    EXPECT_EQ(config.present_mode, c.vsync ? gpu::PresentMode::AutoVsync : gpu::PresentMode::AutoNoVsync) << c.name;
    EXPECT_EQ((platform::PhysicalSize{config.width, config.height}), c.configured) << c.name;
    // The depth buffer follows the configured size and not the window's, since both are
    // attachments of the same pass and must match: the 640x0 window gets a 640x1 depth buffer.
    EXPECT_EQ(renderer->depth_buffer.texture.size(), (gpu::Extent3d{c.configured.width, c.configured.height, 1}))
        << c.name;
    EXPECT_THAT(machine.errors, IsEmpty()) << c.name;
  }
}

// Resizing treats zero differently from creation: a zero side is not raised to 1, the whole
// request is dropped and the old size stays.
TEST(GraphicsBackend, ResizeIgnoresAZeroSideAndReplacesTheDepthBuffer) {
  Machine machine;
  Renderer renderer = create_renderer_for_backend(gpu::Backend::Vulkan, machine.inputs(), machine.factory).value();
  // Holding on to the first texture keeps it alive, so the identity check below cannot be fooled
  // by a new object in its place.
  const gpu::Texture first_depth = renderer.depth_buffer.texture;
  // Drops the calls made during creation, so the next check sees only what the resizes did.
  machine.backend.take_trace();

  renderer.resize_surface(0, 600);
  renderer.resize_surface(800, 0);
  EXPECT_THAT(machine.backend.take_trace(), IsEmpty());
  EXPECT_EQ(renderer.surface_config.width, 1280u);
  EXPECT_EQ(renderer.surface_config.height, 720u);
  EXPECT_TRUE(same_object(renderer.depth_buffer.texture, first_depth));

  renderer.resize_surface(800, 600);
  // A valid resize makes exactly three calls, in this order: the surface is configured first, then
  // a depth texture of the new size and its view are made.
  EXPECT_THAT(
      machine.backend.take_trace(),
      ElementsAre("configure_surface bgra8unorm-srgb 800x600 AutoVsync usage=copy-src|render-attachment",
                  HasSubstr("create_texture \"depth buffer\" 800x600x1 depth32float"), HasSubstr("create_view")));
  EXPECT_EQ(renderer.surface_config.width, 800u);
  EXPECT_EQ(renderer.surface_config.height, 600u);
  EXPECT_EQ(renderer.depth_buffer.texture.size(), (gpu::Extent3d{800, 600, 1}));
  // The view must belong to the new texture; one left over from the old texture would still be
  // 1280x720 and would not fit the resized surface.
  EXPECT_TRUE(same_object(renderer.depth_buffer.view.texture(), renderer.depth_buffer.texture));
  EXPECT_THAT(machine.errors, IsEmpty());
}

// A change of mode configures the surface again, a repeated request does nothing, and after a
// device loss requests are ignored.
TEST(GraphicsBackend, VsyncSwitchesThePresentModeUntilTheDeviceIsLost) {
  Machine machine;
  Renderer renderer = create_renderer_for_backend(gpu::Backend::Vulkan, machine.inputs(), machine.factory).value();
  machine.backend.take_trace();

  renderer.set_vsync(false);
  EXPECT_EQ(renderer.surface_config.present_mode, gpu::PresentMode::AutoNoVsync);
  EXPECT_THAT(machine.backend.take_trace(), ElementsAre(HasSubstr(" AutoNoVsync ")));
  renderer.set_vsync(false);  // already in that mode: the surface is left alone
  EXPECT_THAT(machine.backend.take_trace(), IsEmpty());

  ::testing::internal::CaptureStderr();
  // The loss is reported during this call, so the message is already in the captured text when it
  // is read on the next line.
  machine.backend.lose_device(gpu::DeviceLostReason::Unknown, "driver reset");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "GPU device lost (Unknown): driver reset\n");
  EXPECT_TRUE(renderer.is_device_lost());
  // Discards anything recorded up to the loss, so that the last check speaks for set_vsync alone.
  machine.backend.take_trace();

  renderer.set_vsync(true);
  // The stored mode stays as it was, so the request is dropped altogether and not kept with only
  // the surface call left out.
  EXPECT_EQ(renderer.surface_config.present_mode, gpu::PresentMode::AutoNoVsync);
  EXPECT_THAT(machine.backend.take_trace(), IsEmpty());
}

// The depth texture may only be used as an attachment, so it can be neither sampled nor copied.
TEST(GraphicsBackend, DepthBufferAndBlankPixel) {
  Machine machine;
  Renderer renderer = create_renderer_for_backend(gpu::Backend::Vulkan, machine.inputs(), machine.factory).value();
  const DepthBuffer depth = create_depth_buffer(renderer.device, 64, 48);
  EXPECT_EQ(depth.texture.label(), "depth buffer");
  EXPECT_EQ(depth.texture.size(), (gpu::Extent3d{64, 48, 1}));
  EXPECT_EQ(depth.texture.format(), TextureFormat::Depth32Float);
  EXPECT_EQ(depth.texture.usage(), TextureUsage::RenderAttachment);
  EXPECT_EQ(depth.view.format(), TextureFormat::Depth32Float);
  EXPECT_EQ(depth.view.dimension(), gpu::TextureViewDimension::D2);

  // A single transparent black texel: one pixel with all four bytes zero, alpha included.
  EXPECT_EQ(blank_pixel_image(), (RgbaImage{1, 1, {0, 0, 0, 0}}));
}

}  // namespace
}  // namespace loam
