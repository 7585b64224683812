/*
 * Creates and draws two full-view effects, burning flames and underwater tint, each in its own
 * render pass over the picture already in the target. Each overlay has an optional input that
 * switches it: when it is empty, the draw function returns without opening a pass. Otherwise the
 * draw function brings the uniform up to date, comparing with the values last written, and then
 * records a single draw. The flames use a prepared vertex buffer and an animated atlas, while the
 * underwater pass binds no vertex buffer at all.
 */
#include "render/world/fire_overlay.h"

#include <algorithm>
#include <cmath>

#include "fire_overlay_shader_wgsl.h"
#include "render/world/pass_support.h"
#include "underwater_overlay_shader_wgsl.h"

namespace loam {
namespace {

// Cosine and sine of the 10 degree turn given to each flame.
constexpr float kCos10 = 0.9848077f;
constexpr float kSin10 = 0.17364818f;

// Sets no depth state, so these pipelines fit only passes without a depth attachment, like those
// overlay_pass opens.
gpu::RenderPipeline overlay_pipeline(const gpu::Device& device, std::string label, const gpu::PipelineLayout& layout,
                                     const gpu::ShaderModule& shader, gpu::TextureFormat format,
                                     std::vector<gpu::VertexBufferLayout> buffers) {
  gpu::RenderPipelineDescriptor d;
  d.label = std::move(label);
  d.layout = layout;
  d.vertex = {shader, "vertex", std::move(buffers)};
  d.fragment = gpu::FragmentState{shader,
                                  pass_support::surface_entry(format, "fragment_srgb", "fragment_unorm"),
                                  {{format, gpu::BlendState::alpha_blending()}}};
  return device.create_render_pipeline(d);
}

// Loads the target instead of clearing it, because the overlay is blended over what is already
// there.
gpu::RenderPass overlay_pass(const gpu::CommandEncoder& encoder, std::string label, const gpu::TextureView& target) {
  gpu::RenderPassDescriptor d;
  d.label = std::move(label);
  d.color_attachments = {{.view = target, .load_op = gpu::LoadOp::Load, .store_op = gpu::StoreOp::Store}};
  return encoder.begin_render_pass(d);
}

}  // namespace

namespace fire_overlay {

// The id is kept beside the atlas because create_fire_overlay_pass needs it to find the sprite's
// rectangle. It is moved only after the atlas has been built from it.
Result<FireSprite> build_fire_overlay_sprite(const GameResources& resources) {
  ResourceId id = LOAM_TRY(ResourceId::parse("voxelmoor:block/fire_1"));
  Atlas atlas = LOAM_TRY(sprites::build_atlas_for_environment(id, resources, kAtlasSizeLimit));
  return FireSprite{std::move(atlas), std::move(id)};
}

// Each flame is a unit square half a block in front of the eye, turned about the vertical axis,
// moved 0.24 sideways and lowered by 0.3, so y runs from -0.8 to 0.2. The right flame's outer edge
// lands at x 0.819, depth -0.406, and its inner edge at x -0.166, depth -0.579. The outer edge is
// thus the nearer one, and the two flames overlap in the middle.
std::vector<CelestialVertex> fire_quads(float left, float top, float right, float bottom) {
  struct Corner {
    float x, y, u, v;
  };
  // Upright and mirrored left to right.
  const std::array<Corner, 4> square{Corner{-0.5f, -0.5f, right, bottom}, Corner{0.5f, -0.5f, left, bottom},
                                     Corner{0.5f, 0.5f, left, top}, Corner{-0.5f, 0.5f, right, top}};
  constexpr float z = -0.5f;
  std::vector<CelestialVertex> vertices;
  vertices.reserve(kFireVertices);
  for (const float side : {1.0f, -1.0f}) {
    for (const int k : {0, 1, 2, 0, 2, 3}) {
      const Corner& c = square[k];
      // The left flame flips the sign of the turn and of the shift, while both keep the same
      // corner order and texture coordinates.
      const float x = side > 0 ? c.x * kCos10 - z * kSin10 + 0.24f : c.x * kCos10 + z * kSin10 - 0.24f;
      const float depth = side > 0 ? c.x * kSin10 + z * kCos10 : -c.x * kSin10 + z * kCos10;
      vertices.push_back({x, c.y - 0.3f, depth, c.u, c.v});
    }
  }
  return vertices;
}

Result<FireOverlay> create_fire_overlay_pass(const gpu::Device& device, const gpu::Queue& queue,
                                             gpu::TextureFormat surface_format, FireSprite sprite) {
  using namespace pass_support;
  const std::uint32_t w = sprite.atlas.width;
  const std::uint32_t h = sprite.atlas.height;
  const std::uint32_t maximum = device.limits().max_texture_dimension_2d;
  // A zero size has to stop here too, because the texture coordinates below are divided by width
  // and height.
  if (w == 0 || h == 0 || w > maximum || h > maximum) return fail("fire atlas exceeds GPU limits");
  FireOverlay overlay;
  overlay.texture = image_texture(device, queue, "fire overlay sprite", sprite.atlas.pixels, w, h);
  overlay.sampler = device.create_sampler({.label = "fire overlay sampler"});
  // Room for one 4x4 float matrix, the projection written at draw time.
  overlay.uniform = uniform_buffer(device, "fire overlay projection", 64);
  const gpu::BindGroupLayout layout = device.create_bind_group_layout(
      {"fire overlay layout", {texture_entry(0), sampler_entry(1), uniform_entry(2, gpu::ShaderStage::Vertex)}});
  overlay.view = overlay.texture.create_view();
  overlay.bind_group = device.create_bind_group(
      {"fire overlay binding", layout, {{0, overlay.view}, {1, overlay.sampler}, {2, overlay.uniform}}});
  const gpu::ShaderModule shader =
      device.create_shader_module("fire overlay shader", shaders::fire_overlay_shader_wgsl());
  const gpu::PipelineLayout pipeline_layout = device.create_pipeline_layout({"fire overlay pipeline layout", {layout}});
  overlay.pipeline =
      overlay_pipeline(device, "fire overlay pipeline", pipeline_layout, shader, surface_format, {textured_layout()});
  // A sprite id the atlas does not hold fails the creation, since there would be no rectangle to
  // build the quads from.
  const std::optional<SpriteRect> rect = sprite.atlas.sprite_uv(sprite.sprite);
  if (!rect) return fail("missing fire sprite");
  const float fw = static_cast<float>(w);
  const float fh = static_cast<float>(h);
  // Atlas pixels become 0 to 1 coordinates: a sprite 16 wide at x = 32 in an atlas 64 wide spans u
  // 0.5 to 0.75.
  overlay.vertices =
      vertex_buffer(device, "fire overlay vertices",
                    bytes_of(fire_quads(static_cast<float>(rect->x) / fw, static_cast<float>(rect->y) / fh,
                                        static_cast<float>(rect->x + rect->width) / fw,
                                        static_cast<float>(rect->y + rect->height) / fh)));
  // Moved last, because the lookup and the upload above still read it. The overlay keeps the atlas
  // for advancing its animation.
  overlay.sprite = std::move(sprite);
  return overlay;
}

Result<UnderwaterOverlay> create_underwater_overlay(const gpu::Device& device, const gpu::Queue& queue,
                                                    gpu::TextureFormat surface_format,
                                                    std::span<const std::uint8_t> pixels, std::uint32_t width,
                                                    std::uint32_t height) {
  using namespace pass_support;
  const std::uint32_t maximum = device.limits().max_texture_dimension_2d;
  if (width > maximum || height > maximum) return fail("underwater texture exceeds GPU limits");
  UnderwaterOverlay overlay;
  overlay.texture = image_texture(device, queue, "underwater texture", pixels, width, height);
  // Repeat is needed because the offset from underwater_state leaves the 0 to 1 range: a yaw of
  // 360 gives u = -5.625.
  gpu::SamplerDescriptor s{.label = "underwater repeat sampler"};
  s.address_mode_u = gpu::AddressMode::Repeat;
  s.address_mode_v = gpu::AddressMode::Repeat;
  overlay.sampler = device.create_sampler(s);
  // Holds the four floats returned by underwater_state.
  overlay.uniform = uniform_buffer(device, "underwater overlay state", 16);
  const gpu::BindGroupLayout layout = device.create_bind_group_layout(
      {"underwater overlay bindings",
       {texture_entry(0), sampler_entry(1), uniform_entry(2, gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment)}});
  overlay.view = overlay.texture.create_view();
  overlay.bind_group = device.create_bind_group(
      {"underwater overlay bindings", layout, {{0, overlay.view}, {1, overlay.sampler}, {2, overlay.uniform}}});
  const gpu::PipelineLayout pipeline_layout = device.create_pipeline_layout({"underwater pipeline", {layout}});
  const gpu::ShaderModule shader =
      device.create_shader_module("underwater overlay shader", shaders::underwater_overlay_shader_wgsl());
  // The empty buffer list means the vertex shader gets no attributes, which matches the draw
  // without a bound vertex buffer.
  overlay.pipeline = overlay_pipeline(device, "underwater overlay", pipeline_layout, shader, surface_format, {});
  return overlay;
}

std::array<float, 4> underwater_state(const UnderwaterInput& input) {
  // NaN fails both comparisons of the clamp and is caught by the first test.
  const float b = std::isnan(input.brightness) ? 0.0f : std::clamp(input.brightness, 0.0f, 1.0f);
  // Brightness is cut down to one of 256 steps: 0.5 becomes 127.5, then level 127, then about
  // 0.498.
  const float scaled = std::clamp(b * 255.0f, 0.0f, 255.0f);
  const std::int32_t level = static_cast<std::int32_t>(scaled) % 256;
  const float q = static_cast<float>(level) / 255.0f;
  // One degree moves the texture by 1/64 of its size, so a pitch of 32 gives v = 0.5. Yaw runs the
  // opposite way.
  return {input.yaw * -0.015625f, input.pitch * 0.015625f, q, 0.09803922f};
}

}  // namespace fire_overlay

void draw_fire_overlay_pass(FireOverlay& overlay, const gpu::Queue& queue, const gpu::CommandEncoder& encoder,
                            const gpu::TextureView& target, const Mat4& projection) {
  if (!overlay.input) return;
  Atlas& atlas = overlay.sprite.atlas;
  // The texture is uploaded again only when advancing to this tick reports a change, so a still
  // sprite costs no upload.
  if (atlas.has_animations() && atlas.advance_animations(*overlay.input)) {
    pass_support::write_image(queue, overlay.texture, atlas.pixels, atlas.width, atlas.height);
  }
  std::array<float, 16> values{};
  pass_support::put_matrix(values, 0, projection.m);
  // Queue writes take effect before the commands submitted after them, so one projection holds for
  // the whole submission.
  pass_support::write_changed(queue, overlay.uniform, overlay.written, values);
  const gpu::RenderPass pass = overlay_pass(encoder, "fire overlay pass", target);
  pass.set_pipeline(overlay.pipeline);
  pass.set_bind_group(0, overlay.bind_group);
  pass.set_vertex_buffer(0, overlay.vertices);
  pass.draw({0, fire_overlay::kFireVertices}, {0, 1});
  // The encoder can record nothing else until this pass has ended.
  pass.end();
}

void draw_underwater_overlay_pass(UnderwaterOverlay& overlay, const gpu::Queue& queue,
                                  const gpu::CommandEncoder& encoder, const gpu::TextureView& target) {
  if (!overlay.input) return;
  pass_support::write_changed(queue, overlay.uniform, overlay.written, fire_overlay::underwater_state(*overlay.input));
  const gpu::RenderPass pass = overlay_pass(encoder, "underwater overlay pass", target);
  pass.set_pipeline(overlay.pipeline);
  pass.set_bind_group(0, overlay.bind_group);
  // Three vertices make one triangle, whose positions have to come from the shader.
  pass.draw({0, 3}, {0, 1});
  pass.end();
}

}  // namespace loam
