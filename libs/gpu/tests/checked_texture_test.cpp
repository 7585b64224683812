/*
 * Checks create_checked_texture from both sides: a size that is zero or too large must return an
 * error naming the label, and a fitting one must reach the backend as a single create call. Each
 * device's trace is emptied before the call under test, so setup work cannot be mistaken for it.
 * Validation errors must stay empty in both cases.
 */
#include "gpu/checked_texture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gpu_fixture.h"
#include "testing/result_text.h"

namespace loam::gpu {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(CheckedTexture, SizesOutsideTheDeviceLimitsCreateNothing) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
  };
  // 8193 is one past the 8192 width that the next test accepts. Each side is also wrong on its
  // own, so checking only one dimension would fail here.
  for (const Case c : {Case{0, 16}, Case{16, 0}, Case{0, 0}, Case{8193, 16}, Case{16, 8193}}) {
    testing::Gpu gpu;
    gpu.backend.take_trace();
    const Result<Texture> texture = create_checked_texture(gpu.device, c.width, c.height, TextureFormat::Rgba8Unorm,
                                                           TextureUsage::TextureBinding, "world blur texture");
    EXPECT_EQ(loam::testing::error_of(texture), "world blur texture size exceeds GPU limits")
        << c.width << "x" << c.height;
    EXPECT_THAT(gpu.backend.take_trace(), IsEmpty());
    EXPECT_THAT(gpu.take_errors(), IsEmpty());
  }
}

TEST(CheckedTexture, FittingSizeCreatesTheDescribedTexture) {
  testing::Gpu gpu;
  gpu.backend.take_trace();
  const Texture texture =
      create_checked_texture(gpu.device, 8192, 1, TextureFormat::Bgra8UnormSrgb,
                             TextureUsage::RenderAttachment | TextureUsage::TextureBinding, "menu blur texture")
          .value();
  EXPECT_EQ(texture.label(), "menu blur texture");
  EXPECT_EQ(texture.size(), (Extent3d{8192, 1, 1}));
  EXPECT_EQ(texture.format(), TextureFormat::Bgra8UnormSrgb);
  EXPECT_EQ(texture.usage(), TextureUsage::RenderAttachment | TextureUsage::TextureBinding);
  EXPECT_THAT(gpu.backend.take_trace(),
              ElementsAre("create_texture \"menu blur texture\" 8192x1x1 bgra8unorm-srgb "
                          "usage=texture-binding|render-attachment"));
  EXPECT_THAT(gpu.take_errors(), IsEmpty());
}

}  // namespace
}  // namespace loam::gpu
