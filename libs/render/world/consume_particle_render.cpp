/*
 * Draws particles as textured quads that face the camera. Preparation turns the particle list into
 * vertices relative to an origin, uploads them and leaves a list of draws, each a vertex range
 * with its material and pass byte. Drawing then replays the entries of one pass, so it must come
 * after preparation. Materials are cached in the renderer across frames, least recently used
 * first.
 */
#include "render/world/consume_particle_render.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "render/world/pass_support.h"
#include "render/world/renderer.h"

namespace loam {
namespace {

// Zero when the vector has no usable direction.
Vec3 unit_or_zero(Vec3 v) {
  const float length = std::sqrt(dot(v, v));
  // The negated comparison rejects NaN as well as zero.
  if (!(length > 0.0f) || !std::isfinite(length)) return {};
  const Vec3 u = v / length;
  if (!std::isfinite(u.x) || !std::isfinite(u.y) || !std::isfinite(u.z)) return {};
  return u;
}

// Returns the bind group for a texture, from the cache or newly created. A hit moves to the back
// of the list, so the front is the entry unused for longest and the first to be evicted.
Result<gpu::BindGroup> material_for(FoodParticleRenderer& r, const gpu::Device& device, const gpu::Queue& queue,
                                    const Shared<RgbaImage>& texture) {
  const auto found = std::ranges::find_if(
      r.materials, [&](const FoodParticleMaterial& m) { return Shared<RgbaImage>::same(m.texture, texture); });
  if (found != r.materials.end()) {
    // Moved out before the erase, which destroys the element. The byte total stays as it is
    // because the same entry goes back in.
    FoodParticleMaterial moved = std::move(*found);
    r.materials.erase(found);
    r.materials.push_back(std::move(moved));
    return r.materials.back().bind_group;
  }
  const RgbaImage& image = *texture;
  const std::uint32_t maximum = device.limits().max_texture_dimension_2d;
  // The pixel count must match the size exactly, since the upload below describes rows of 4 *
  // width bytes.
  if (image.width == 0 || image.height == 0 || image.width > maximum || image.height > maximum ||
      image.pixels.size() != std::size_t{image.width} * image.height * 4) {
    return fail("invalid particle texture");
  }
  gpu::TextureDescriptor t;
  t.label = "food particle texture";
  t.size = {image.width, image.height, 1};
  t.format = gpu::TextureFormat::Rgba8UnormSrgb;
  t.usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding;
  const gpu::Texture created = device.create_texture(t);
  queue.write_texture({.texture = created}, image.pixels, {0, 4 * image.width, image.height},
                      {image.width, image.height, 1});
  const gpu::BindGroup material = device.create_bind_group(
      {"food particle material", r.terrain_layout, {{0, r.camera_buffer}, {1, created.create_view()}, {2, r.sampler}}});
  const std::uint64_t size = std::uint64_t{image.width} * image.height * 4;
  // Evicts from the front until both the count and the byte limit leave room. The emptiness check
  // ends the loop for a texture that exceeds the byte limit alone, by which time the cache has
  // been emptied.
  while (r.materials.size() >= FoodParticleRenderer::kMaxMaterials ||
         (!r.materials.empty() && r.material_bytes + size > FoodParticleRenderer::kMaxMaterialBytes)) {
    r.material_bytes -= r.materials.front().bytes;
    r.materials.pop_front();
  }
  // A texture larger than the whole cache serves this frame only.
  if (size <= FoodParticleRenderer::kMaxMaterialBytes) {
    r.materials.push_back(FoodParticleMaterial{texture, material, size});
    r.material_bytes += size;
  }
  return material;
}

Result<void> build(FoodParticleRenderer& r, const gpu::Device& device, const gpu::Queue& queue,
                   std::span<const FoodParticle> particles, IVec3 origin, Vec3 view_direction, Vec3 up,
                   float partial_tick) {
  // `right` and `upward` span the plane facing the viewer. If the view runs exactly along `up`,
  // the cross product is zero and the quads collapse to points instead of producing NaN positions.
  const Vec3 forward = unit_or_zero(view_direction);
  const Vec3 right = unit_or_zero(cross(forward, up));
  const Vec3 upward = unit_or_zero(cross(right, forward));
  const double t = std::clamp(partial_tick, 0.0f, 1.0f);
  const std::array<double, 3> shift{static_cast<double>(origin.x), static_cast<double>(origin.y),
                                    static_cast<double>(origin.z)};
  r.scratch.clear();
  r.scratch.reserve(particles.size() * 6);
  const FoodParticle* previous = nullptr;
  for (const FoodParticle& particle : particles) {
    // Only neighbours in the list share a draw, which preserves the given order. Textures A, A, B,
    // A give three draws.
    if (previous == nullptr || !Shared<RgbaImage>::same(previous->texture, particle.texture) ||
        previous->pass != particle.pass) {
      const gpu::BindGroup material = LOAM_TRY(material_for(r, device, queue, particle.texture));
      // The range starts out empty and is extended after each particle is added.
      r.draws.push_back(FoodParticleDraw{material, static_cast<std::uint32_t>(r.scratch.size()),
                                         static_cast<std::uint32_t>(r.scratch.size()), particle.pass});
    }
    previous = &particle;
    Vec3 centre;
    for (int axis = 0; axis < 3; ++axis) {
      // Interpolated and shifted in double, and narrowed only afterwards, so detail survives far
      // from the world origin. From 1000000.25 to 1000000.75 at t 0.5 with origin 1000000 gives
      // 0.5.
      const double p = particle.previous[axis] * (1.0 - t) + particle.current[axis] * t - shift[axis];
      (axis == 0 ? centre.x : axis == 1 ? centre.y : centre.z) = static_cast<float>(p);
    }
    const struct {
      float x, y, u, v;
    } corners[4] = {{-1, -1, particle.uv_min.x, particle.uv_max.y},
                    {1, -1, particle.uv_max.x, particle.uv_max.y},
                    {1, 1, particle.uv_max.x, particle.uv_min.y},
                    {-1, 1, particle.uv_min.x, particle.uv_min.y}};
    for (const int i : {0, 1, 2, 0, 2, 3}) {
      const auto& c = corners[i];
      // The corners lie at -1 and 1, so `size` is half the side: 0.1 makes a quad 0.2 wide.
      const Vec3 p = centre + (right * c.x + upward * c.y) * particle.size;
      r.scratch.push_back(ChunkVertex{
          {p.x, p.y, p.z}, {c.u, c.v}, 1.0f, {particle.tint.x, particle.tint.y, particle.tint.z}, particle.light});
    }
    // Checked before the count is narrowed to 32 bits for the draw range.
    if (r.scratch.size() > std::numeric_limits<std::uint32_t>::max()) {
      return fail("out of range integral type conversion attempted");
    }
    r.draws.back().end = static_cast<std::uint32_t>(r.scratch.size());
  }
  // With no particles there is nothing to upload, and the existing buffer is left alone.
  if (r.scratch.empty()) return {};

  const std::uint64_t bytes = std::uint64_t{r.scratch.size()} * sizeof(ChunkVertex);
  if (!pass_support::grow_vertex_buffer(device, r.vertices, r.capacity, bytes, "food particle vertices")) {
    return fail("too many food particle vertices");
  }
  queue.write_buffer(r.vertices, 0, {reinterpret_cast<const std::uint8_t*>(r.scratch.data()), bytes});
  return {};
}

}  // namespace

FoodParticleRenderer create_food_particle_renderer(const gpu::BindGroupLayout& terrain_layout,
                                                   const gpu::Sampler& block_sampler,
                                                   const gpu::Buffer& camera_buffer) {
  FoodParticleRenderer r;
  r.terrain_layout = terrain_layout;
  r.sampler = block_sampler;
  r.camera_buffer = camera_buffer;
  return r;
}

Result<void> prepare_food_particles(FoodParticleRenderer& r, const gpu::Device& device, const gpu::Queue& queue,
                                    std::span<const FoodParticle> particles, IVec3 origin, Vec3 view_direction, Vec3 up,
                                    float partial_tick) {
  // `build` only appends draws, so the last frame's ranges have to go first.
  r.draws.clear();
  Result<void> built = build(r, device, queue, particles, origin, view_direction, up, partial_tick);
  // The ranges of a failed frame may lie beyond what the buffer holds: none of them is drawn.
  if (!built) r.draws.clear();
  return built;
}

void draw_food_particles(const FoodParticleRenderer& r, const gpu::RenderPass& pass,
                         const gpu::RenderPipeline& pipeline, const gpu::BindGroup& lightmap, const gpu::BindGroup& fog,
                         std::uint8_t pass_byte) {
  if (!r.vertices) return;
  // Leaves the pass state untouched when no draw belongs to this pass.
  if (std::ranges::none_of(r.draws, [&](const FoodParticleDraw& d) { return d.pass == pass_byte; })) return;
  pass.set_pipeline(pipeline);
  pass.set_bind_group(1, lightmap);
  pass.set_bind_group(2, fog);
  pass.set_vertex_buffer(0, r.vertices);
  for (const FoodParticleDraw& draw : r.draws) {
    if (draw.pass != pass_byte) continue;
    // Group 0 changes with the material, while the lightmap and fog groups set above serve every
    // draw.
    pass.set_bind_group(0, draw.material);
    pass.draw({draw.first, draw.end}, {0, 1});
  }
}

// Only stores the inputs; no vertices are built and nothing is uploaded here.
void Renderer::set_food_particles(std::vector<FoodParticle> particles, IVec3 origin, float partial_tick) {
  food_particle_list = std::move(particles);
  food_particle_origin = origin;
  food_particle_partial_tick = partial_tick;
}

}  // namespace loam
