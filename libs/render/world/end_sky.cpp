/*
 * Builds the End sky cube and its pipeline once, then draws it inside an already open terrain
 * pass. create_end_sky_pass checks the texture and makes the GPU objects, update_end_sky fills the
 * uniform with camera matrix and sky colour, and draw_end_sky binds everything and draws 36
 * vertices. The cube neither tests nor writes depth, so it has to be drawn before the terrain that
 * should cover it.
 */
#include "render/world/end_sky.h"

#include "end_sky_shader_wgsl.h"
#include "render/world/pass_support.h"

namespace loam {
namespace {

// Float results for the cosine of 90 and the sine of 180 degrees, which are not exactly zero. At
// 100 units they move a corner by less than 0.00001.
constexpr float kCos90 = -4.371139e-8f;
constexpr float kSin180 = -8.742278e-8f;

// The entries are written as columns, so y goes to (0, c, s) and z to (0, -s, c).
Mat4 about_x(float c, float s) {
  Mat4 m = Mat4::identity();
  m.m[1] = {0, c, s, 0};
  m.m[2] = {0, -s, c, 0};
  return m;
}

Mat4 about_z(float c, float s) {
  Mat4 m = Mat4::identity();
  m.m[0] = {c, s, 0, 0};
  m.m[1] = {-s, c, 0, 0};
  return m;
}

}  // namespace

namespace end_sky {

// The v mode copies u and the minifying filter copies the magnifying one, so each flag steers a
// pair.
gpu::SamplerDescriptor sampler_descriptor(bool blur, bool clamp) {
  gpu::SamplerDescriptor d{.label = "End sky sampler"};
  d.address_mode_u = clamp ? gpu::AddressMode::ClampToEdge : gpu::AddressMode::Repeat;
  d.address_mode_v = d.address_mode_u;
  d.mag_filter = blur ? gpu::FilterMode::Linear : gpu::FilterMode::Nearest;
  d.min_filter = d.mag_filter;
  return d;
}

// Turns the one face at y = -100 into all six. For example, about_x with sine 1 sends y = -100 to
// z = -100, and about_z with sine 1 sends it to x = 100. Six faces of two triangles give the 36
// vertices that draw_end_sky counts on.
std::vector<CelestialVertex> cube_vertices() {
  const std::array<Vec3, 4> corners{Vec3{-100, -100, -100}, Vec3{-100, -100, 100}, Vec3{100, -100, 100},
                                    Vec3{100, -100, -100}};
  const std::array<std::array<float, 2>, 4> uvs{{{0, 0}, {0, 16}, {16, 16}, {16, 0}}};
  const std::array<Mat4, 6> faces{Mat4::identity(),     about_x(kCos90, 1), about_x(kCos90, -1),
                                  about_x(-1, kSin180), about_z(kCos90, 1), about_z(kCos90, -1)};
  std::vector<CelestialVertex> vertices;
  vertices.reserve(kCubeVertices);
  for (const Mat4& face : faces) {
    for (const int k : {0, 1, 2, 0, 2, 3}) {
      const Vec3 p = transform_point(face, corners[k]);
      vertices.push_back({p.x, p.y, p.z, uvs[k][0], uvs[k][1]});
    }
  }
  return vertices;
}

Result<EndSkyRenderer> create_end_sky_pass(const gpu::Device& device, const gpu::Queue& queue,
                                           gpu::TextureFormat surface_format, gpu::TextureFormat depth_format,
                                           const EndSkyTexture& texture) {
  using namespace pass_support;
  const std::uint32_t width = texture.image.width;
  const std::uint32_t height = texture.image.height;
  const std::uint32_t maximum = device.limits().max_texture_dimension_2d;
  // Tested before the first GPU object is made, so a bad size fails with nothing created.
  if (width == 0 || height == 0 || width > maximum || height > maximum) {
    return fail("End sky texture exceeds GPU limits");
  }
  EndSkyRenderer sky;
  sky.texture = image_texture(device, queue, "End sky texture", texture.image.pixels, width, height);
  sky.sampler = device.create_sampler(sampler_descriptor(texture.blur, texture.clamp));
  // 64 bytes of matrix and 16 of colour, the same 20 floats that update_end_sky writes.
  sky.uniform = uniform_buffer(device, "End sky camera", 80);
  const gpu::BindGroupLayout layout = device.create_bind_group_layout(
      {"End sky bindings",
       {uniform_entry(0, gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment), texture_entry(1), sampler_entry(2)}});
  sky.view = sky.texture.create_view();
  sky.bind_group =
      device.create_bind_group({"End sky bindings", layout, {{0, sky.uniform}, {1, sky.view}, {2, sky.sampler}}});
  const gpu::ShaderModule shader = device.create_shader_module("End sky shader", shaders::end_sky_shader_wgsl());
  gpu::RenderPipelineDescriptor d;
  d.label = "End sky pipeline";
  d.layout = device.create_pipeline_layout({"End sky layout", {layout}});
  d.vertex = {shader, "vertex", {textured_layout()}};
  d.depth_stencil = gpu::DepthStencilState{
      .format = depth_format, .depth_write_enabled = false, .depth_compare = gpu::CompareFunction::Always};
  // The target has no blend state, so the cube's output replaces the pixel. The sky colour reaches
  // the shader through the uniform instead.
  d.fragment = gpu::FragmentState{
      shader, surface_entry(surface_format, "fragment_srgb_target", "fragment_unorm_target"), {{surface_format}}};
  sky.pipeline = device.create_render_pipeline(d);
  sky.vertices = vertex_buffer(device, "End sky cube", bytes_of(cube_vertices()));
  return sky;
}

void update_end_sky(EndSkyRenderer& sky, const gpu::Queue& queue, const Mat4& sky_view_projection, Vec3 sky_color) {
  std::array<float, 20> values{};
  pass_support::put_matrix(values, 0, sky_view_projection.m);
  // Floats 0 to 15 hold the matrix, 16 to 18 the colour, and 19 a fixed alpha of 1.
  values[16] = sky_color.x;
  values[17] = sky_color.y;
  values[18] = sky_color.z;
  values[19] = 1.0f;
  pass_support::write_changed(queue, sky.uniform, sky.written, values);
}

}  // namespace end_sky

void draw_end_sky(const EndSkyRenderer& sky, const gpu::RenderPass& terrain_pass) {
  terrain_pass.set_pipeline(sky.pipeline);
  terrain_pass.set_bind_group(0, sky.bind_group);
  terrain_pass.set_vertex_buffer(0, sky.vertices);
  terrain_pass.draw({0, end_sky::kCubeVertices}, {0, 1});
}

}  // namespace loam
