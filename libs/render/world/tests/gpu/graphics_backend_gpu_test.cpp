/*
 * Brings the whole renderer up on lavapipe with an offscreen surface, resizes it, presents three
 * cleared frames and reads the last one back. The fixture's factory sends validation messages from
 * each instance it makes into the shared log. The test body destroys the renderer before it reads
 * that log, so errors raised during teardown fail it as well.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/vk_backend.h"
#include "render/world/graphics_backend.h"
#include "render/world/tests/gpu/lavapipe_factory.h"
#include "testing/fake_window.h"

namespace loam {
namespace {

using ::testing::IsEmpty;

// Vulkan on lavapipe with its validation layer on; messages are collected.
class VulkanRendererTest : public ::testing::Test {
 protected:
  std::vector<std::string> take_messages() { return log.take(); }

  // Declared before the factory, whose callbacks hold a reference to it: members are destroyed in
  // reverse order, so the log goes last.
  testing::ValidationLog log;
  gpu::InstanceFactory factory = testing::lavapipe_factory(log);
  testing::FakeEventLoop loop;
};

TEST_F(VulkanRendererTest, FirstStageOnAnOffscreenWindowPresentsClearedFrames) {
  loop.initial_size = {64, 48};
  loop.gpu_surface = gpu::OffscreenSurfaceDescriptor{};
  RendererInputs inputs;
  inputs.window = loop.create_window({}).value();
  inputs.block_atlas = RgbaImage::blank(16, 16);

  ::testing::internal::CaptureStderr();
  // The factory has no Direct3D 12, so start-up reports that failure on stderr and goes on to
  // Vulkan; the exact text is checked.
  Result<Renderer> created = init_graphics_backend(inputs, factory);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "DirectX 12 initialization failed: Direct3D 12 is not available in this build\n");
  ASSERT_TRUE(created) << created.error().to_string();
  Renderer renderer = std::move(*created);
  EXPECT_EQ(renderer.instance.backend(), gpu::Backend::Vulkan);
  EXPECT_EQ(renderer.surface_config.format, gpu::TextureFormat::Bgra8UnormSrgb);
  EXPECT_TRUE(renderer.can_capture);

  renderer.resize_surface(40, 30);
  EXPECT_EQ(renderer.depth_buffer.texture.size(), (gpu::Extent3d{40, 30, 1}));
  for (int frame = 0; frame < 3; ++frame) {
    gpu::SurfaceTexture texture = renderer.surface.get_current_texture();
    ASSERT_EQ(texture.status, gpu::SurfaceTextureStatus::Ready);
    EXPECT_EQ(texture.texture.size(), (gpu::Extent3d{40, 30, 1}));
    const gpu::CommandEncoder encoder = renderer.device.create_command_encoder("frame");
    gpu::RenderPassDescriptor pass{
        "clear", {{.view = texture.texture.create_view(), .clear_value = {0, 0, 1, 1}}}, std::nullopt};
    pass.depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = renderer.depth_buffer.view};
    encoder.begin_render_pass(pass).end();
    renderer.queue.submit({encoder.finish()});
    texture.present();
  }
  const RgbaImage image = renderer.surface.read_presented().value();
  ASSERT_EQ(image.width, 40u);
  // Pure blue reads back as 0, 0, 255, 255, so the pixels come in RGBA order although the surface
  // is BGRA. sRGB encoding leaves 0 and 1 unchanged.
  EXPECT_EQ((std::vector<std::uint8_t>(image.pixels.begin(), image.pixels.begin() + 4)),
            (std::vector<std::uint8_t>{0, 0, 255, 255}));
  EXPECT_FALSE(renderer.is_device_lost());

  renderer = {};
  inputs = {};
  EXPECT_THAT(take_messages(), IsEmpty());
}

}  // namespace
}  // namespace loam
