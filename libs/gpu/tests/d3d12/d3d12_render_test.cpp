/*
 * Draws small scenes on a real Direct3D 12 device and compares single pixels read back from a 32
 * by 16 target. The first test records three overlapping quads in a bundle and replays it for two
 * frames to check depth, sRGB encoding and orientation. The second makes over a thousand bind
 * groups in the middle of a pass, to show that descriptor tables made before and after that point
 * both draw correctly. Sample points lie well inside the quads and texels, so edge rules do not
 * affect the results.
 */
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
  // Both triangles share the diagonal from (x0, y0) to (x1, y1) and wind the same way, so culling
  // would treat them alike.
  const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
  std::vector<float> out;
  for (const auto& c : corners) out.insert(out.end(), {c[0], c[1], depth});
  return out;
}

// sRGB targets encode what the shader writes; depth keeps the nearer of two quads whichever comes
// last; clip space's y points up; a bundle replays the same draws frame after frame.
TEST_F(Direct3D12Render, DepthAndSrgbTargetsThroughABundle) {
  // One layout serves the pipeline and both colour groups, so the bundle can switch from grey to
  // red without setting the pipeline again.
  const BindGroupLayout colour_layout = device.create_bind_group_layout(
      {"colour bindings", {{.binding = 0, .visibility = ShaderStage::Fragment, .buffer = BufferBindingLayout{}}}});
  const PipelineLayout layout = device.create_pipeline_layout({"flat layout", {colour_layout}});
  const ShaderModule shader = device.create_shader_module("flat shader", flat_shader());
  RenderPipelineDescriptor d;
  d.label = "flat pipeline";
  d.layout = layout;
  // The 12-byte stride matches the three floats of flat_quad: position at byte 0 feeds location 0,
  // depth at byte 8 feeds location 2.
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

  // The colour and depth formats must match those of the pipeline and of the pass that executes
  // the bundle.
  const RenderBundleEncoder bundle_encoder =
      device.create_render_bundle_encoder({"quads", {TextureFormat::Rgba8UnormSrgb}, TextureFormat::Depth32Float});
  bundle_encoder.set_pipeline(pipeline);
  bundle_encoder.set_bind_group(0, grey_group);
  bundle_encoder.set_vertex_buffer(0, near_buffer);
  bundle_encoder.draw({0, 6}, {0, 1});
  // Red at depth 0.75 comes after grey at 0.25 and fails the Less test everywhere, so drawing
  // later must not be enough to win.
  bundle_encoder.set_bind_group(0, red_group);
  bundle_encoder.set_vertex_buffer(0, far_buffer);
  bundle_encoder.draw({0, 6}, {0, 1});
  // The red group is still bound. At depth 0.1 this quad passes against 0.25, but it covers only
  // clip y from 0 to 1, which is rows 0 to 7 of 16.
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
  // The second round uses the same bundle, target and depth texture, so a bundle that could be
  // played only once would fail here.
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
    // The centre of row 3 is at clip y 1 - 2 * 3.5 / 16 = 0.5625, inside the top quad; row 12 is
    // at -0.5625, below it. With y flipped the two colours would change places.
    expect_near(back.at(5, 3), {1, 0, 0, 1}, "nearest quad on top");
  }
}

// Two triangles from (x0, y) to (x1, -y) in clip space, the texture's u from 0 at x0 to 1 at x1.
std::vector<float> textured_quad(float x0, float x1) {
  // Each vertex is x, y, u, v, which makes the 16-byte stride of the pipeline below. v is 0 at the
  // top edge because texture rows run downwards while clip y points up.
  const float corners[6][4] = {{x0, 1, 0, 0}, {x1, 1, 1, 0},  {x1, -1, 1, 1},
                               {x0, 1, 0, 0}, {x1, -1, 1, 1}, {x0, -1, 0, 1}};
  std::vector<float> out;
  for (const auto& c : corners) out.insert(out.end(), c, c + 4);
  return out;
}

// The shader-visible heaps start small and grow as bind groups take them: a pass begun before the
// heaps grow draws with a table made before and one made after, each texel sampled right, and the
// table made before draws again in the next pass.
TEST_F(Direct3D12Render, TexturedTablesMadeBeforeAndAfterTheHeapsGrowDrawInOnePass) {
  // The binding numbers must agree with the shader: tint at 0, texture at 1, sampler at 2.
  BindGroupLayoutEntry tint{.binding = 0, .visibility = ShaderStage::Fragment, .buffer = BufferBindingLayout{}};
  BindGroupLayoutEntry texture{.binding = 1, .visibility = ShaderStage::Fragment};
  texture.texture = TextureBindingLayout{};
  BindGroupLayoutEntry sampler{.binding = 2, .visibility = ShaderStage::Fragment};
  sampler.sampler = SamplerBindingLayout{};
  const BindGroupLayout group_layout = device.create_bind_group_layout({"textured bindings", {tint, texture, sampler}});
  const PipelineLayout layout = device.create_pipeline_layout({"textured layout", {group_layout}});
  const ShaderModule shader = device.create_shader_module("textured shader", textured_shader());
  RenderPipelineDescriptor d;
  d.label = "textured pipeline";
  d.layout = layout;
  d.vertex = {shader,
              "vertex_main",
              {{16, VertexStepMode::Vertex, {{VertexFormat::Float32x2, 0, 0}, {VertexFormat::Float32x2, 8, 1}}}}};
  d.fragment = FragmentState{shader, "fragment_main", {{TextureFormat::Rgba8Unorm, std::nullopt}}};
  const RenderPipeline pipeline = device.create_render_pipeline(d);

  // Blue on the left, yellow on the right, sampled without filtering.
  const std::vector<std::uint8_t> texels = {0, 0, 255, 255, 255, 255, 0, 255};
  const Texture atlas = device.create_texture({.label = "two texels",
                                               .size = {2, 1, 1},
                                               .format = TextureFormat::Rgba8Unorm,
                                               .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst});
  queue.write_texture({.texture = atlas}, texels, {0, 8, 1}, {2, 1, 1});
  const TextureView atlas_view = atlas.create_view();
  // Filtering would show in the checks: at u = 0.28 a linear sampler would mix about 6% yellow
  // into the blue, more than the tolerance allows.
  const Sampler nearest = device.create_sampler({.label = "nearest"});
  const std::array<float, 4> white{1, 1, 1, 1};
  const std::array<float, 4> half{0.5f, 0.5f, 0.5f, 1};
  const Buffer white_tint = uniform(white);
  const Buffer half_tint = uniform(half);
  // The groups differ only in their tint, so a wrong table shows up as a wrong brightness. Each
  // one holds a sampler as well as buffer and texture views, and Direct3D 12 keeps samplers in a
  // heap of their own, so both heaps fill.
  const auto group = [&](const Buffer& tint_buffer) {
    return device.create_bind_group({"textured", group_layout, {{0, tint_buffer}, {1, atlas_view}, {2, nearest}}});
  };
  const std::vector<float> left_quad = textured_quad(-1, 0);
  const std::vector<float> right_quad = textured_quad(0, 1);
  const Buffer left = vertices(left_quad);
  const Buffer right = vertices(right_quad);
  const Texture target = device.create_texture({.label = "textured target",
                                                .size = {kWidth, kHeight, 1},
                                                .format = TextureFormat::Rgba8Unorm,
                                                .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc});

  const BindGroup before = group(white_tint);
  const CommandEncoder encoder = device.create_command_encoder("growing");
  const RenderPass pass = encoder.begin_render_pass({"growing pass", {{.view = target.create_view()}}, {}});
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, before);
  pass.set_vertex_buffer(0, left);
  pass.draw({0, 6}, {0, 1});
  // More groups than both heaps hold at their start.
  std::vector<BindGroup> filler;
  // The vector keeps all 1100 groups alive while the pass is still open, so none of them has been
  // released when the last group is made.
  for (int i = 0; i < 1100; ++i) filler.push_back(group(white_tint));
  const BindGroup after = group(half_tint);
  pass.set_bind_group(0, after);
  pass.set_vertex_buffer(0, right);
  pass.draw({0, 6}, {0, 1});
  pass.end();
  queue.submit({encoder.finish()});
  Readback back = read_back(target);
  ASSERT_FALSE(back.bytes.empty());
  // The left quad spans columns 0 to 15, so column 4 samples u = 4.5 / 16 = 0.28, the blue texel,
  // and column 12 samples 0.78, the yellow one. Columns 20 and 28 repeat this in the right quad,
  // where the half tint turns 1 into 0.5.
  expect_near(back.at(4, 8), {0, 0, 1, 1}, "made before, left texel");
  expect_near(back.at(12, 8), {1, 1, 0, 1}, "made before, right texel");
  expect_near(back.at(20, 8), {0, 0, 0.5, 1}, "made after, left texel");
  expect_near(back.at(28, 8), {0.5, 0.5, 0, 1}, "made after, right texel");

  const CommandEncoder again = device.create_command_encoder("after growing");
  const RenderPass second = again.begin_render_pass({"second pass", {{.view = target.create_view()}}, {}});
  second.set_pipeline(pipeline);
  // The old white group now draws the right half, which the half tint covered in the first pass.
  // Column 28 must therefore go from 0.5 to full yellow, and neither a leftover pixel nor the
  // newer table would give that.
  second.set_bind_group(0, before);
  second.set_vertex_buffer(0, right);
  second.draw({0, 6}, {0, 1});
  second.end();
  queue.submit({again.finish()});
  back = read_back(target);
  ASSERT_FALSE(back.bytes.empty());
  expect_near(back.at(28, 8), {1, 1, 0, 1}, "made before, drawn after the growth");
}

}  // namespace
}  // namespace loam::gpu::testing
