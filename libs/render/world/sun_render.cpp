/*
 * Makes the Sun and the Moon from sprite atlases and draws each as one textured square that
 * circles the camera. An atlas builder's result goes to `create_sun_pass`, which serves both
 * bodies despite its labels and stores one square per sprite in a single vertex buffer. Each frame
 * `update_celestial_body` uploads the matrix and brightness, then `draw_celestial_body` picks the
 * square by `sprite_index`. Both skip a body that is not visible, so the flag must be the same for
 * the two calls.
 */
#include "render/world/sun_render.h"

#include <cmath>

#include "gamedata/environment/moon_phase.h"
#include "render/world/pass_support.h"
#include "sun_shader_wgsl.h"

namespace loam {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// The cosine of 90 degrees as single precision yields it, slightly off zero. `body_model` uses it
// for its fixed quarter turn about y.
constexpr float kCos90 = -4.371139e-8f;

}  // namespace

namespace sun_render {

Result<CelestialAtlas> build_sun_atlas(const GameResources& resources) {
  const ResourceId id = LOAM_TRY(ResourceId::parse("voxelmoor:environment/celestial/sun"));
  Atlas atlas = LOAM_TRY(sprites::build_atlas_for_environment(id, resources, kAtlasSizeLimit));
  return CelestialAtlas{std::move(atlas), {id}, 30.0f, CelestialKind::Sun};
}

// The order of `ids` becomes the order of the squares in the vertex buffer, and so decides which
// phase a `sprite_index` shows.
Result<CelestialAtlas> build_moon_atlas(const GameResources& resources) {
  constexpr std::array<std::uint8_t, moon_phase::kPhaseCount> kPhases{0, 1, 2, 3, 4, 5, 6, 7};
  std::vector<ResourceId> ids = LOAM_TRY(moon_phase::texture_ids(kPhases));
  Atlas atlas = LOAM_TRY(sprites::build_atlas_for_particles(ids, resources, kAtlasSizeLimit));
  return CelestialAtlas{std::move(atlas), std::move(ids), 20.0f, CelestialKind::Moon};
}

// Texture coordinates are the sprite's pixel rectangle divided by the atlas size: a sprite at x =
// 32 and 32 wide in an atlas 128 wide runs from 0.25 to 0.5. An id that the atlas lacks is an
// error.
Result<std::array<CelestialVertex, 6>> celestial_sprite_quad(const CelestialAtlas& atlas, const ResourceId& id) {
  const std::optional<SpriteRect> rect = atlas.atlas.sprite_uv(id);
  if (!rect) return fail("celestial sprite missing from atlas");
  const float w = static_cast<float>(atlas.atlas.width);
  const float h = static_cast<float>(atlas.atlas.height);
  const float left = static_cast<float>(rect->x) / w;
  const float top = static_cast<float>(rect->y) / h;
  const float right = static_cast<float>(rect->x + rect->width) / w;
  const float bottom = static_cast<float>(rect->y + rect->height) / h;
  // The Moon's mapping is the Sun's turned by half a turn.
  const std::array<float, 4> e = atlas.kind == CelestialKind::Sun ? std::array<float, 4>{right, bottom, left, top}
                                                                  : std::array<float, 4>{left, top, right, bottom};
  // For the Sun, corner `a` takes the left and top edges and `c` the right and bottom ones; for
  // the Moon the two are swapped.
  const CelestialVertex a{-1, 0, -1, e[2], e[3]};
  const CelestialVertex b{1, 0, -1, e[0], e[3]};
  const CelestialVertex c{1, 0, 1, e[0], e[1]};
  const CelestialVertex d{-1, 0, 1, e[2], e[1]};
  return std::array<CelestialVertex, 6>{a, b, c, a, c, d};
}

Result<CelestialBody> create_sun_pass(const gpu::Device& device, const gpu::Queue& queue, CelestialAtlas atlas) {
  using namespace pass_support;
  const std::uint32_t width = atlas.atlas.width;
  const std::uint32_t height = atlas.atlas.height;
  const std::uint32_t maximum = device.limits().max_texture_dimension_2d;
  // Checked before the texture is made, so an empty or oversized atlas comes back as an ordinary
  // error.
  if (width == 0 || height == 0 || width > maximum || height > maximum) return fail("sun atlas exceeds GPU limits");
  CelestialBody body;
  body.texture = image_texture(device, queue, "Sun sprite atlas", atlas.atlas.pixels, width, height);
  const gpu::Sampler sampler = device.create_sampler({.label = "Sun atlas sampler"});
  body.uniform = uniform_buffer(device, "Sun camera and color", 80);
  const gpu::BindGroupLayout layout = device.create_bind_group_layout(
      {"Sun bindings",
       {uniform_entry(0, gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment), texture_entry(1), sampler_entry(2)}});
  body.bind_group = device.create_bind_group(
      {"Sun bindings", layout, {{0, body.uniform}, {1, body.texture.create_view()}, {2, sampler}}});
  const gpu::ShaderModule shader = device.create_shader_module("Sun shader", shaders::sun_shader_wgsl());
  gpu::RenderPipelineDescriptor d;
  d.label = "Sun pipeline";
  d.layout = device.create_pipeline_layout({"Sun pipeline layout", {layout}});
  d.vertex = {shader, "vertex", {textured_layout()}};
  // Added onto the sky; the target's alpha stays what the source writes.
  const gpu::BlendState additive{{gpu::BlendOperation::Add, gpu::BlendFactor::SrcAlpha, gpu::BlendFactor::One},
                                 {gpu::BlendOperation::Add, gpu::BlendFactor::One, gpu::BlendFactor::Zero}};
  d.fragment = gpu::FragmentState{shader, "fragment", {{gpu::TextureFormat::Rgba8Unorm, additive}}};
  body.pipeline = device.create_render_pipeline(d);
  std::vector<CelestialVertex> vertices;
  for (const ResourceId& id : atlas.sprites) {
    const std::array<CelestialVertex, 6> quad = LOAM_TRY(celestial_sprite_quad(atlas, id));
    vertices.insert(vertices.end(), quad.begin(), quad.end());
  }
  body.vertex_buffer = vertex_buffer(device, "Sun quad", bytes_of(vertices));
  // Moved only now because the loop above still reads the atlas. The body keeps it for the pixels
  // and animations that later updates need.
  body.atlas = std::move(atlas);
  return body;
}

// Written out as one product: scale the square by `half_size`, move it 100 up, turn it by `angle`
// about x, then by -90 degrees about y. At angle 0 the centre is (0, 100, 0) and at 90 it is about
// (-100, 0, 0). With the Sun's half size of 30 the square is 60 wide.
Mat4 body_model(float angle, float half_size) {
  const float a = angle * kDegreesToRadians;
  const float s = std::sin(a);
  const float c = std::cos(a);
  const float k = half_size;
  Mat4 m;
  m.m[0] = {k * kCos90, 0, k, 0};
  m.m[1] = {-s, c, kCos90 * s, 0};
  m.m[2] = {k * -c, k * -s, k * (kCos90 * c), 0};
  m.m[3] = {-100.0f * s, 100.0f * c, 100.0f * kCos90 * s, 1};
  return m;
}

void update_celestial_body(CelestialBody& body, const gpu::Queue& queue, const Mat4& sky_view_projection) {
  if (!body.visible) return;
  Atlas& atlas = body.atlas.atlas;
  // The whole atlas image is uploaded again, but only when advancing to `animation_tick` reports a
  // change.
  if (atlas.has_animations() && atlas.advance_animations(body.animation_tick)) {
    pass_support::write_image(queue, body.texture, atlas.pixels, atlas.width, atlas.height);
  }
  const Mat4 m = sky_view_projection * body_model(body.angle, body.atlas.half_size);
  // Twenty floats fill the 80-byte uniform: the matrix, the brightness and three zeros.
  std::array<float, 20> values{};
  pass_support::put_matrix(values, 0, m.m);
  values[16] = body.brightness;
  pass_support::write_changed(queue, body.uniform, body.written, values);
}

}  // namespace sun_render

void draw_celestial_body(const CelestialBody& body, const gpu::RenderPass& pass) {
  if (!body.visible) return;
  pass.set_pipeline(body.pipeline);
  pass.set_bind_group(0, body.bind_group);
  pass.set_vertex_buffer(0, body.vertex_buffer);
  // Every sprite owns six consecutive vertices, so index 3 draws vertices 18 to 23. The index must
  // be below the number of sprites in the atlas.
  const std::uint32_t first = 6 * body.sprite_index;
  pass.draw({first, first + 6}, {0, 1});
}

}  // namespace loam
