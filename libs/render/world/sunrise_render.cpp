/*
 * Builds and draws a 16-triangle glow that fades from its centre to its rim. The mesh is uploaded
 * once at creation; after that, a frame changes only the 80-byte uniform. The inputs on the fan
 * must be set before `update`, which folds them into that uniform, and `draw_sunrise_fan` then
 * records the draw. Both test `drawn()`, so a fan that is off or too faint costs neither a write
 * nor a draw.
 */
#include "render/world/sunrise_render.h"

#include "core/sine_table.h"
#include "render/world/pass_support.h"
#include "sunrise_shader_wgsl.h"

namespace loam {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kCos90 = -4.371139e-8f;

SunriseVertex rim(float radians) {
  const float s = sine_table::sin_f64(radians);
  const float c = sine_table::cos_f64(radians);
  // The z term becomes height in `fan_model`: at radians 0 and alpha 0.5, z = -40 ends up 20 units
  // up.
  return {120.0f * s, 120.0f * c, -40.0f * c, 0.0f};
}

}  // namespace

namespace sunrise_render {

std::vector<SunriseVertex> fan_vertices() {
  std::vector<SunriseVertex> vertices;
  vertices.reserve(kFanVertices);
  // Neighbouring triangles pass the same integer here, so their shared rim vertices are identical
  // and leave no crack.
  const auto angle = [](int n) { return static_cast<float>(n) * 6.2831855f * 0.0625f; };
  for (int i = 0; i < 16; ++i) {
    vertices.push_back({0.0f, 100.0f, 0.0f, 1.0f});
    vertices.push_back(rim(angle(i)));
    vertices.push_back(rim(angle(i + 1)));
  }
  return vertices;
}

Mat4 fan_model(float sun_angle, float alpha) {
  // At 90 degrees the sine is 1 and the centre (0, 100, 0) lands near (-100, 0, 0); at 270 degrees
  // it lands near (100, 0, 0).
  const float s = sine_table::sin_f64(sun_angle * kDegreesToRadians);
  // Only a strictly negative sine flips the fan; -0.0 keeps it.
  const float theta = s < 0.0f ? 4.712389f : 1.5707964f;
  const float c = std::cos(theta);
  const float n = std::sin(theta);
  Mat4 r;
  r.m[0] = {c, kCos90 * n, n, 0};
  r.m[1] = {-n, kCos90 * c, c, 0};
  r.m[2] = {0, -alpha, alpha * kCos90, 0};
  r.m[3] = {0, 0, 0, 1};
  return r;
}

SunriseFan create_sunrise_fan(const gpu::Device& device) {
  using namespace pass_support;
  SunriseFan fan;
  const gpu::BindGroupLayout layout = device.create_bind_group_layout(
      {"sunrise uniforms", {uniform_entry(0, gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment)}});
  // 20 floats of 4 bytes: the matrix, then colour and alpha, as `update` packs them.
  fan.uniform = uniform_buffer(device, "sunrise transform and color", 80);
  fan.bind_group = device.create_bind_group({"sunrise uniforms", layout, {{0, fan.uniform}}});
  const gpu::ShaderModule shader = device.create_shader_module("sunrise shader", shaders::sunrise_shader_wgsl());
  gpu::RenderPipelineDescriptor d;
  d.label = "sunrise fan";
  d.layout = device.create_pipeline_layout({"sunrise pipeline", {layout}});
  // Stride and offsets mirror `SunriseVertex`: position at byte 0, weight at byte 12.
  d.vertex = {
      shader,
      "vertex",
      {{16, gpu::VertexStepMode::Vertex, {{gpu::VertexFormat::Float32x3, 0, 0}, {gpu::VertexFormat::Float32, 12, 1}}}}};
  d.fragment = gpu::FragmentState{
      shader, "fragment", {{gpu::TextureFormat::Rgba8Unorm, gpu::BlendState::alpha_blending(), gpu::ColorWrite::All}}};
  fan.pipeline = device.create_render_pipeline(d);
  fan.vertex_buffer = vertex_buffer(device, "sunrise fan vertices", bytes_of(fan_vertices()));
  return fan;
}

}  // namespace sunrise_render

void SunriseFan::update(const gpu::Queue& queue, const Mat4& sky_view_projection) {
  if (!drawn()) return;
  const Mat4 m = sky_view_projection * sunrise_render::fan_model(sun_angle, alpha);
  std::array<float, 20> values{};
  pass_support::put_matrix(values, 0, m.m);
  values[16] = color.x;
  values[17] = color.y;
  values[18] = color.z;
  // Alpha counts twice: it flattens the fan through the matrix and is also passed on beside the
  // colour.
  values[19] = alpha;
  pass_support::write_changed(queue, uniform, written, values);
}

void draw_sunrise_fan(const SunriseFan& fan, const gpu::RenderPass& pass) {
  if (!fan.drawn()) return;
  pass.set_pipeline(fan.pipeline);
  pass.set_bind_group(0, fan.bind_group);
  pass.set_vertex_buffer(0, fan.vertex_buffer);
  // The count is fixed, so it must stay equal to the 16 * 3 vertices `fan_vertices` makes.
  pass.draw({0, sunrise_render::kFanVertices}, {0, 1});
}

}  // namespace loam
