#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "d3d12_textured_wgsl.h"
#include "vk_fixture.h"

namespace loam::gpu::testing {
namespace {

using GpuSampler = GpuTest;

// One row of texels sampled across a target one pixel high: `texels` wide, the quad's u running from
// `u0` to `u1` over `width` pixels, v at the row's centre.
struct SamplerCase {
  const char* name;
  AddressMode address;
  FilterMode filter;
  std::uint32_t texels;
  std::uint32_t width;
  float u0;
  float u1;
};

std::array<double, 4> texel_colour(std::uint32_t texels, std::int64_t i) {
  // Two texels: blue and yellow, as far apart in every colour channel as can be. More: a ramp of red
  // against green with blue alternating, so that neighbours and their blends all differ.
  if (texels == 2) return i == 0 ? std::array<double, 4>{0, 0, 1, 1} : std::array<double, 4>{1, 1, 0, 1};
  const double step = static_cast<double>(i * 16) / 255.0;
  return {step, 1.0 - step, static_cast<double>(i % 2), 1};
}

std::int64_t address(const SamplerCase& c, std::int64_t i) {
  const auto n = static_cast<std::int64_t>(c.texels);
  if (c.address == AddressMode::Repeat) return ((i % n) + n) % n;
  return std::clamp<std::int64_t>(i, 0, n - 1);
}

// What sampling at `u` gives, texel centres at (i + 0.5) / texels.
std::array<double, 4> expected_sample(const SamplerCase& c, double u) {
  const double t = u * c.texels;
  if (c.filter == FilterMode::Nearest)
    return texel_colour(c.texels, address(c, static_cast<std::int64_t>(std::floor(t))));
  const double below = std::floor(t - 0.5);
  const double weight = t - 0.5 - below;
  const auto a = texel_colour(c.texels, address(c, static_cast<std::int64_t>(below)));
  const auto b = texel_colour(c.texels, address(c, static_cast<std::int64_t>(below) + 1));
  std::array<double, 4> out{};
  for (int k = 0; k < 4; ++k) out[k] = a[k] + (b[k] - a[k]) * weight;
  return out;
}

// Every address mode and filter the renderer's and the menu's samplers use (each sets u and v alike,
// and the minifying filter as the magnifying one), on a texture three times across the target so that
// both its ends are outside [0, 1], and the filters again on a texture four times larger than the
// target. No pixel centre falls on a texel's edge, where nearest sampling could take either texel.
TEST_P(GpuSampler, EachAddressAndFilterModeSamplesTheTexelsItNames) {
  const SamplerCase cases[] = {
      {"clamped, nearest", AddressMode::ClampToEdge, FilterMode::Nearest, 2, 24, -1, 2},
      {"repeated, nearest", AddressMode::Repeat, FilterMode::Nearest, 2, 24, -1, 2},
      {"clamped, linear", AddressMode::ClampToEdge, FilterMode::Linear, 2, 24, -1, 2},
      {"repeated, linear", AddressMode::Repeat, FilterMode::Linear, 2, 24, -1, 2},
      {"minified, nearest", AddressMode::ClampToEdge, FilterMode::Nearest, 16, 4, 1.0f / 64, 1 + 1.0f / 64},
      {"minified, linear", AddressMode::ClampToEdge, FilterMode::Linear, 16, 4, 1.0f / 64, 1 + 1.0f / 64},
  };
  BindGroupLayoutEntry tint{.binding = 0, .visibility = ShaderStage::Fragment, .buffer = BufferBindingLayout{}};
  BindGroupLayoutEntry texture{.binding = 1, .visibility = ShaderStage::Fragment};
  texture.texture = TextureBindingLayout{};
  BindGroupLayoutEntry sampler{.binding = 2, .visibility = ShaderStage::Fragment};
  sampler.sampler = SamplerBindingLayout{};
  const BindGroupLayout group_layout = device.create_bind_group_layout({"sampled bindings", {tint, texture, sampler}});
  RenderPipelineDescriptor d;
  d.label = "sampled pipeline";
  d.layout = device.create_pipeline_layout({"sampled layout", {group_layout}});
  const ShaderModule shader = device.create_shader_module("sampled shader", shaders::d3d12_textured_wgsl());
  d.vertex = {shader,
              "vertex_main",
              {{16, VertexStepMode::Vertex, {{VertexFormat::Float32x2, 0, 0}, {VertexFormat::Float32x2, 8, 1}}}}};
  d.fragment = FragmentState{shader, "fragment_main", {{TextureFormat::Rgba8Unorm, std::nullopt}}};
  const RenderPipeline pipeline = device.create_render_pipeline(d);
  const std::array<float, 4> white{1, 1, 1, 1};
  const Buffer white_tint = uniform(white);

  for (const SamplerCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> row;
    for (std::uint32_t i = 0; i < c.texels; ++i) {
      for (const double v : texel_colour(c.texels, i)) row.push_back(static_cast<std::uint8_t>(std::lround(v * 255)));
    }
    const Texture atlas = device.create_texture({.label = "sampled row",
                                                 .size = {c.texels, 1, 1},
                                                 .format = TextureFormat::Rgba8Unorm,
                                                 .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst});
    queue.write_texture({.texture = atlas}, row, {0, 4 * c.texels, 1}, {c.texels, 1, 1});
    const Sampler s = device.create_sampler({.label = c.name,
                                             .address_mode_u = c.address,
                                             .address_mode_v = c.address,
                                             .mag_filter = c.filter,
                                             .min_filter = c.filter});
    const BindGroup group =
        device.create_bind_group({"sampled", group_layout, {{0, white_tint}, {1, atlas.create_view()}, {2, s}}});
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    std::vector<float> quad;
    for (const auto& p : corners) quad.insert(quad.end(), {p[0], p[1], p[0] < 0 ? c.u0 : c.u1, 0.5f});
    const Texture t = target(TextureFormat::Rgba8Unorm, c.width, 1);
    DrawCall draw{pipeline, vertices(quad), {0, 6}};
    draw.group = group;
    render(t, {0, 0, 0, 0}, std::vector<DrawCall>{draw});
    const Readback r = read_back(t);
    ASSERT_FALSE(r.bytes.empty());
    for (std::uint32_t x = 0; x < c.width; ++x) {
      const double u = c.u0 + (c.u1 - c.u0) * (x + 0.5) / c.width;
      const std::array<double, 4> want = expected_sample(c, u);
      // A GPU weighs the two texels of a linear sample with a fraction of 8 bits.
      for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(r.at(x, 0)[k], want[k] * 255.0, 3.0) << fmt::format("pixel {} (u {}) channel {}", x, u, k);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, GpuSampler, ::testing::ValuesIn(test_backends()), backend_test_name);

}  // namespace
}  // namespace loam::gpu::testing
