#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "d3d12_fixture.h"

namespace loam::gpu::testing {
namespace {

using Direct3D12Render = Direct3D12Test;

constexpr std::uint32_t kWidth = 32;
constexpr std::uint32_t kHeight = 16;

// Two triangles from (x0, y0) to (x1, y1) in clip space at one depth.
std::vector<float> flat_quad(float x0, float y0, float x1, float y1, float depth) {
  const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
  std::vector<float> out;
  for (const auto& c : corners) out.insert(out.end(), {c[0], c[1], depth});
  return out;
}

// sRGB targets encode what the shader writes; depth keeps the nearer of two quads whichever comes
// last; clip space's y points up; a bundle replays the same draws frame after frame.
TEST_F(Direct3D12Render, DepthAndSrgbTargetsThroughABundle) {
  const BindGroupLayout colour_layout = device.create_bind_group_layout(
      {"colour bindings", {{.binding = 0, .visibility = ShaderStage::Fragment, .buffer = BufferBindingLayout{}}}});
  const PipelineLayout layout = device.create_pipeline_layout({"flat layout", {colour_layout}});
  const ShaderModule shader = device.create_shader_module("flat shader", kFlatShader);
  RenderPipelineDescriptor d;
  d.label = "flat pipeline";
  d.layout = layout;
  d.vertex = {shader,
              "vertex_main",
              {{12, VertexStepMode::Vertex, {{VertexFormat::Float32x2, 0, 0}, {VertexFormat::Float32, 8, 2}}}}};
  d.depth_stencil = DepthStencilState{
      .format = TextureFormat::Depth32Float, .depth_write_enabled = true, .depth_compare = CompareFunction::Less};
  d.fragment = FragmentState{shader, "fragment_main", {{TextureFormat::Rgba8UnormSrgb, std::nullopt}}};
  const RenderPipeline pipeline = device.create_render_pipeline(d);

  const std::array<float, 4> grey{0.5f, 0.5f, 0.5f, 1.0f};
  const std::array<float, 4> red{1.0f, 0.0f, 0.0f, 1.0f};
  const BindGroup grey_group = device.create_bind_group({"grey", colour_layout, {{0, uniform(grey)}}});
  const BindGroup red_group = device.create_bind_group({"red", colour_layout, {{0, uniform(red)}}});
  const std::vector<float> near_quad = flat_quad(-1, -1, 1, 1, 0.25f);
  const std::vector<float> far_quad = flat_quad(-1, -1, 1, 1, 0.75f);
  const Buffer near_buffer = vertices(near_quad);
  const Buffer far_buffer = vertices(far_quad);
  const std::vector<float> top_quad = flat_quad(-1, 0, 1, 1, 0.1f);
  const Buffer top_buffer = vertices(top_quad);

  const RenderBundleEncoder bundle_encoder =
      device.create_render_bundle_encoder({"quads", {TextureFormat::Rgba8UnormSrgb}, TextureFormat::Depth32Float});
  bundle_encoder.set_pipeline(pipeline);
  bundle_encoder.set_bind_group(0, grey_group);
  bundle_encoder.set_vertex_buffer(0, near_buffer);
  bundle_encoder.draw({0, 6}, {0, 1});
  bundle_encoder.set_bind_group(0, red_group);
  bundle_encoder.set_vertex_buffer(0, far_buffer);
  bundle_encoder.draw({0, 6}, {0, 1});
  bundle_encoder.set_vertex_buffer(0, top_buffer);
  bundle_encoder.draw({0, 6}, {0, 1});
  const RenderBundle bundle = bundle_encoder.finish();

  const Texture target = device.create_texture({.label = "srgb target",
                                                .size = {kWidth, kHeight, 1},
                                                .format = TextureFormat::Rgba8UnormSrgb,
                                                .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc});
  const Texture depth = device.create_texture({.label = "depth",
                                               .size = {kWidth, kHeight, 1},
                                               .format = TextureFormat::Depth32Float,
                                               .usage = TextureUsage::RenderAttachment});
  for (int frame = 0; frame < 2; ++frame) {
    const CommandEncoder encoder = device.create_command_encoder("frame");
    const RenderPass pass = encoder.begin_render_pass({"depth pass",
                                                       {{.view = target.create_view()}},
                                                       RenderPassDepthStencilAttachment{.view = depth.create_view()}});
    pass.execute_bundles(std::vector<RenderBundle>{bundle});
    pass.end();
    queue.submit({encoder.finish()});
    const Readback back = read_back(target);
    ASSERT_FALSE(back.bytes.empty());
    // 0.5 encoded as sRGB is 188 of 255.
    expect_near(back.at(5, 12), {188.0 / 255, 188.0 / 255, 188.0 / 255, 1}, "near quad below");
    expect_near(back.at(5, 3), {1, 0, 0, 1}, "nearest quad on top");
  }
}

}  // namespace
}  // namespace loam::gpu::testing
