/*
 * Checks the Vulkan backend's surfaces without a real display: a fake event loop hands out a
 * window backed by an offscreen surface, and the tests configure it, acquire frames, clear and
 * present them, then read the last presented image back. The fixture's loop carries the size and
 * surface settings, so they have to be set before the window is created.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gpu/offscreen_surface.h"
#include "testing/fake_window.h"
#include "testing/result_text.h"
#include "vk_fixture.h"

namespace loam::gpu::testing {
namespace {

using Status = SurfaceTextureStatus;

class VulkanSurfaceTest : public VulkanTest {
 protected:
  // Changes the shared loop, so a later window gets the same settings unless they are set again.
  // On failure it records a test failure and returns an empty Surface; the error text is evaluated
  // only when the check fails.
  Surface offscreen_surface(OffscreenSurfaceDescriptor descriptor, platform::PhysicalSize size) {
    loop.initial_size = size;
    loop.gpu_surface = std::move(descriptor);
    Result<Surface> surface = instance.create_surface(loop.create_window({}).value());
    EXPECT_TRUE(surface) << surface.error().to_string();
    return surface ? *surface : Surface();
  }

  // Acquires a frame, clears it and presents it.
  void present_cleared(const Surface& surface, Color colour) {
    // The ASSERT below leaves this helper only, so a caller carries on after a failure. The clear
    // is submitted before the present, or the frame would be shown without it.
    SurfaceTexture frame = surface.get_current_texture();
    ASSERT_EQ(frame.status, Status::Ready);
    const CommandEncoder encoder = device.create_command_encoder("frame");
    encoder.begin_render_pass({"clear", {{.view = frame.texture.create_view(), .clear_value = colour}}, std::nullopt})
        .end();
    queue.submit({encoder.finish()});
    frame.present();
  }

  loam::testing::FakeEventLoop loop;
};

TEST_F(VulkanSurfaceTest, PresentedClearedFramesReadBackAsRgba) {
  struct Case {
    TextureFormat format;
    Color clear;
    std::array<double, 4> expected;
  };
  // The sRGB case clears with 0 and 1 only, which the sRGB curve leaves unchanged, so the expected
  // values need no conversion.
  for (const Case& c : {Case{TextureFormat::Bgra8UnormSrgb, {1, 0, 0, 1}, {1, 0, 0, 1}},
                        Case{TextureFormat::Bgra8Unorm, {0.25, 0.5, 0.75, 1}, {0.25, 0.5, 0.75, 1}},
                        Case{TextureFormat::Rgba8Unorm, {0, 0.5, 1, 0.5}, {0, 0.5, 1, 0.5}}}) {
    const Surface surface = offscreen_surface({.formats = {c.format}}, {40, 20});
    SurfaceConfiguration config = surface.default_configuration(adapter, 40, 20).value();
    config.usage = config.usage | TextureUsage::CopySrc;
    surface.configure(device, config);
    // Black differs from each case's clear colour, so reading back this first frame by mistake
    // would fail.
    present_cleared(surface, {0, 0, 0, 1});
    present_cleared(surface, c.clear);  // the last presented frame is the one kept
    const RgbaImage image = surface.read_presented().value();
    ASSERT_EQ(image.width, 40u);
    ASSERT_EQ(image.height, 20u);
    const std::string what(texture_format_name(c.format));
    // First, last and an inner pixel: (39, 19) is pixel 19 * 40 + 39 = 799 of 800.
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{39u, 19u}, std::pair{17u, 9u}}) {
      expect_near(&image.pixels[(y * 40 + x) * 4], c.expected, what);
    }
  }
}

// Each acquisition takes one queued status in order; once the three are used up, the next is
// Ready.
TEST_F(VulkanSurfaceTest, QueuedOutcomesComeThroughTheRealBackend) {
  const Surface surface =
      offscreen_surface({.acquisitions = {Status::Outdated, Status::Suboptimal, Status::Lost}}, {16, 16});
  surface.configure(device, surface.default_configuration(adapter, 16, 16).value());
  SurfaceTexture outdated = surface.get_current_texture();
  EXPECT_EQ(outdated.status, Status::Outdated);
  // An outdated frame carries no texture, while a suboptimal one does and can still be presented.
  EXPECT_FALSE(outdated.texture);
  SurfaceTexture suboptimal = surface.get_current_texture();
  EXPECT_EQ(suboptimal.status, Status::Suboptimal);
  ASSERT_TRUE(suboptimal.texture);
  EXPECT_EQ(suboptimal.texture.format(), TextureFormat::Bgra8UnormSrgb);
  suboptimal.present();
  EXPECT_EQ(surface.get_current_texture().status, Status::Lost);
  present_cleared(surface, {0, 1, 0, 1});
  expect_near(surface.read_presented().value().pixels.data(), {0, 1, 0, 1}, "after the queued outcomes");
}

// The loop's surface descriptor is left unset here, so creation returns an error instead of a
// surface.
TEST_F(VulkanSurfaceTest, PlainWindowsCannotPresentGpuFrames) {
  EXPECT_EQ(loam::testing::error_of(instance.create_surface(loop.create_window({}).value())),
            "this window cannot present GPU frames");
}

}  // namespace
}  // namespace loam::gpu::testing
