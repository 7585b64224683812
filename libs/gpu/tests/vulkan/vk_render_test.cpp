#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>

#include "vk_fixture.h"

namespace loam::gpu::testing {
namespace {

using VulkanRender = VulkanTest;

double srgb_encode(double linear) {
  return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

TEST_F(VulkanRender, ClearedTargetReadsBackItsColourWithRowsPaddedTo256Bytes) {
  const Color clear{0.2, 0.4, 0.6, 1.0};
  struct Case {
    TextureFormat format;
    bool bgra;
    bool srgb;
  };
  for (const Case& c : {Case{TextureFormat::Rgba8Unorm, false, false}, Case{TextureFormat::Bgra8Unorm, true, false},
                        Case{TextureFormat::Rgba8UnormSrgb, false, true},
                        Case{TextureFormat::Bgra8UnormSrgb, true, true}}) {
    // 20 texels of 4 bytes: an 80-byte row, padded to 256 in the readback.
    const Texture t = target(c.format, 20, 3);
    const CommandEncoder encoder = device.create_command_encoder("clear encoder");
    RenderPassDescriptor pass{"clear pass", {{.view = t.create_view(), .clear_value = clear}}, std::nullopt};
    encoder.begin_render_pass(pass).end();
    queue.submit({encoder.finish()});
    const Readback r = read_back(t);
    ASSERT_EQ(r.bytes_per_row, 256u);
    ASSERT_EQ(r.bytes.size(), 3u * 256u);
    auto encode = [&](double v) { return c.srgb ? srgb_encode(v) : v; };
    std::array<double, 4> want{encode(clear.r), encode(clear.g), encode(clear.b), clear.a};
    if (c.bgra) std::swap(want[0], want[2]);
    for (auto [x, y] : {std::pair{0u, 0u}, std::pair{19u, 0u}, std::pair{7u, 1u}, std::pair{19u, 2u}}) {
      expect_near(r.at(x, y), want, fmt::format("{} at ({}, {})", texture_format_name(c.format), x, y));
    }
  }
}

}  // namespace
}  // namespace loam::gpu::testing
