/*
 * Tests the blitter by drawing a known pattern through it, once onto plain render targets of two
 * channel orders and once onto an offscreen surface's frame that is then presented. Both tests
 * upload the same bytes and compare what comes back with the formula that made them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gpu/offscreen_surface.h"
#include "gpu/texture_blitter.h"
#include "testing/fake_window.h"
#include "vk_fixture.h"

namespace loam::gpu::testing {
namespace {

class TextureBlitterTest : public VulkanTest {
 protected:
  // A 20 x 12 texture whose every texel differs from its neighbours.
  Texture pattern(TextureFormat format) const {
    TextureDescriptor d;
    d.label = "blit source";
    d.size = {kWidth, kHeight, 1};
    d.format = format;
    d.usage = TextureUsage::TextureBinding | TextureUsage::CopyDst;
    const Texture texture = device.create_texture(d);
    std::vector<std::uint8_t> texels;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        // The largest values are 19 * 12 = 228, 11 * 20 = 220 and 19 + 11 = 30, so no byte wraps.
        // A step in x or y changes at least two channels, which exposes a copy shifted by one
        // texel.
        texels.insert(texels.end(), {std::uint8_t(x * 12), std::uint8_t(y * 20), std::uint8_t(x + y), 255});
      }
    }
    // Rows are tightly packed: 20 texels * 4 bytes = 80 bytes per row.
    queue.write_texture({.texture = texture}, texels, {0, kWidth * 4, kHeight}, {kWidth, kHeight, 1});
    return texture;
  }

  static constexpr std::uint32_t kWidth = 20;
  static constexpr std::uint32_t kHeight = 12;
};

TEST_F(TextureBlitterTest, CopiesEveryTexelOntoTargetsOfOtherFormats) {
  const Texture source = pattern(TextureFormat::Rgba8Unorm);
  for (TextureFormat format : {TextureFormat::Rgba8Unorm, TextureFormat::Bgra8Unorm}) {
    // The local variable hides the fixture's method of the same name even in its own initialiser,
    // hence the explicit this.
    const Texture target = this->target(format, kWidth, kHeight);
    const TextureBlitter blitter(device, format);
    const CommandEncoder encoder = device.create_command_encoder("blit");
    blitter.copy(encoder, source.create_view(), target.create_view());
    queue.submit({encoder.finish()});
    const Readback out = read_back(target);
    // The readback holds the target's own byte order, so red is at byte 2 and blue at byte 0 for
    // BGRA.
    const bool bgra = format == TextureFormat::Bgra8Unorm;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        const std::uint8_t* p = out.at(x, y);
        ASSERT_EQ(p[bgra ? 2 : 0], std::uint8_t(x * 12)) << x << "," << y;
        ASSERT_EQ(p[1], std::uint8_t(y * 20)) << x << "," << y;
        ASSERT_EQ(p[bgra ? 0 : 2], std::uint8_t(x + y)) << x << "," << y;
        ASSERT_EQ(p[3], 255) << x << "," << y;
      }
    }
  }
}

// The path a renderer without copy-source surfaces takes: a frame drawn elsewhere, blitted onto the
// surface texture and presented.
TEST_F(TextureBlitterTest, BlitsAFrameOntoAnSrgbSurfaceTexture) {
  loam::testing::FakeEventLoop loop;
  loop.initial_size = {kWidth, kHeight};
  // Without a descriptor the window could not present GPU frames and creating the surface would
  // fail.
  loop.gpu_surface = OffscreenSurfaceDescriptor{};
  const Surface surface = instance.create_surface(loop.create_window({}).value()).value();
  surface.configure(device, surface.default_configuration(adapter, kWidth, kHeight).value());
  const Texture source = pattern(TextureFormat::Bgra8UnormSrgb);
  SurfaceTexture frame = surface.get_current_texture();
  ASSERT_EQ(frame.status, SurfaceTextureStatus::Ready);
  // The blitter takes its format from the acquired frame, as the pipeline has to match the texture
  // it draws to.
  const TextureBlitter blitter(device, frame.texture.format());
  const CommandEncoder encoder = device.create_command_encoder("blit");
  blitter.copy(encoder, source.create_view(), frame.texture.create_view());
  queue.submit({encoder.finish()});
  frame.present();
  const RgbaImage image = surface.read_presented().value();
  // The source holds BGRA bytes, so red and blue trade places; sRGB to sRGB keeps the bytes.
  const std::uint8_t* p = &image.pixels[(5 * kWidth + 7) * 4];
  // Texel (7, 5) was uploaded as 84, 100, 12, 255 and reads back as 12, 100, 84, 255. The margin
  // of 1 allows for rounding when sRGB is decoded and encoded again.
  EXPECT_NEAR(p[0], 7 + 5, 1);
  EXPECT_NEAR(p[1], 5 * 20, 1);
  EXPECT_NEAR(p[2], 7 * 12, 1);
  EXPECT_EQ(p[3], 255);
}

}  // namespace
}  // namespace loam::gpu::testing
