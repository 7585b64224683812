/*
 * Draws experience orbs as textured quads turned to face the camera, with a pulsing tint. The
 * pipeline and texture are made once; each prepare call then turns a snapshot of orbs into
 * world-aligned vertices relative to an origin and uploads them, and the draw call issues them
 * with the orbs' own pipeline. `vertex_count` links the last two steps: it becomes non-zero only
 * after the vertices are written, and zero makes the draw a no-op.
 */
#include "render/world/orb_render.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "core/sine_table.h"
#include "render/chunks/chunk_mesher.h"
#include "render/world/pass_support.h"
#include "render/world/terrain_pipelines.h"
#include "session/entities/orbs.h"

namespace loam::orb_render {
namespace {

// Zero for a vector of zero or non-finite length.
Vec3 unit_or_zero(Vec3 v) {
  const float length = std::sqrt(dot(v, v));
  // Written as a negated comparison so that a NaN length is caught along with zero; the second
  // test catches a dot product that overflowed to infinity.
  if (!(length > 0.0f) || !std::isfinite(length)) return {};
  return v / length;
}

// Clamping comes first because converting a float outside the byte's range is undefined. The cast
// drops the fraction, so 127.5 becomes 127.
std::uint8_t channel(float value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f)); }

}  // namespace

Result<std::optional<OrbRenderer>> create_orb_pipeline(const std::optional<RgbaImage>& image, const OrbContext& c) {
  if (!image) return std::optional<OrbRenderer>{};
  const std::uint32_t maximum = c.device.limits().max_texture_dimension_2d;
  // Checked before any GPU object is made, since a texture with a zero side or one over the device
  // limit cannot be created.
  if (image->width == 0 || image->height == 0 || image->width > maximum || image->height > maximum) {
    return fail("invalid experience orb texture");
  }
  OrbRenderer orbs;
  orbs.texture = c.device.create_texture({.label = "experience orb texture",
                                          .size = {image->width, image->height, 1},
                                          .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                          .usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding});
  // Rows are tightly packed at four bytes per pixel, so a 64-pixel-wide image has a stride of 256
  // bytes.
  c.queue.write_texture({.texture = orbs.texture}, image->pixels, {0, 4 * image->width, image->height},
                        {image->width, image->height, 1});
  orbs.view = orbs.texture.create_view();
  // Built on the terrain layout, so the orbs use the same camera buffer and block sampler binding
  // slots as the terrain, with their own texture in slot 1.
  orbs.bind_group = c.device.create_bind_group(
      {"experience orb texture", c.terrain_layout, {{0, c.camera_buffer}, {1, orbs.view}, {2, c.block_sampler}}});
  orbs.pipeline = create_orb_render_pipeline(c.device, c.terrain_pipeline_layout, c.terrain_shader, c.format);
  return std::optional<OrbRenderer>(std::move(orbs));
}

// Red swings over the full range while blue peaks at 0.1 * 2 * 255 = 51; green stays full, so the
// colour moves between green and yellow. At age 0 the first sine is 0 and the second about -0.866,
// giving red 127 and blue 3. Half a radian per tick makes a cycle of about 12.6 ticks.
std::array<float, 3> orb_tint(std::uint32_t age, float partial_tick) {
  const float t = (static_cast<float>(age) + partial_tick) * 0.5f;
  const float s1 = sine_table::sin_f64(static_cast<double>(t));
  const float s2 = sine_table::sin_f64(static_cast<double>(t + 4.1887903f));
  const std::uint8_t red = channel((s1 + 1.0f) * 0.5f * 255.0f);
  const std::uint8_t blue = channel((s2 + 1.0f) * 0.1f * 255.0f);
  return {static_cast<float>(red) / 255.0f, 1.0f, static_cast<float>(blue) / 255.0f};
}

std::vector<ChunkVertex> orb_vertices(std::span<const ExperienceOrbView> snapshot, const IVec3& origin, Vec3 forward,
                                      Vec3 up, float partial_tick) {
  // Builds the quad's axes from the view: looking along (0, 0, -1) with up (0, 1, 0) gives right
  // (1, 0, 0) and u (0, 1, 0). Recomputing u keeps it perpendicular to the view even when `up` is
  // not. If the two inputs are parallel, both axes are zero and every quad collapses to a point
  // instead of holding NaNs.
  const Vec3 f = unit_or_zero(forward);
  const Vec3 right = unit_or_zero(cross(f, up));
  const Vec3 u = unit_or_zero(cross(right, f));

  std::vector<ChunkVertex> vertices;
  vertices.reserve(snapshot.size() * kVerticesPerOrb);
  const double pt = partial_tick;
  for (const ExperienceOrbView& orb : snapshot) {
    std::array<float, 3> centre{};
    const std::array<std::int32_t, 3> o{origin.x, origin.y, origin.z};
    for (std::size_t a = 0; a < 3; ++a) {
      // Blends and subtracts the origin in double, and narrows only the small remainder; a float
      // holding the full coordinate would lose fractions far from the world's centre. From
      // 1000000.0 to 1000000.5 at half a tick with origin 1000000, the result is 0.25.
      centre[a] = static_cast<float>(orb.previous_position[a] * (1.0 - pt) + orb.position[a] * pt - o[a]);
    }
    centre[1] += 0.1f;
    // The orb's age is the ticks it has lived, which its tick count holds.
    const std::array<float, 3> tint = orb_tint(static_cast<std::uint32_t>(orb.tick_count), partial_tick);
    const std::uint8_t size_class = orb_size_class(orb);
    // The texture is a grid of four cells a side, each 0.25 wide: size class 6 is column 2, row 1,
    // so it starts at (0.5, 0.25).
    const float left = static_cast<float>(size_class % 4) * 0.25f, top = static_cast<float>(size_class / 4) * 0.25f;
    struct Corner {
      float along_right, along_up, u, v;
    };
    // The quad reaches further above the centre than below: after the 0.3 scale it is 0.3 wide and
    // spans -0.075 to 0.225. Texture v grows downward, so the lower corners take the larger v.
    const std::array<Corner, 4> corners = {{{-0.5f, -0.25f, left, top + 0.25f},
                                            {0.5f, -0.25f, left + 0.25f, top + 0.25f},
                                            {0.5f, 0.75f, left + 0.25f, top},
                                            {-0.5f, 0.75f, left, top}}};
    // Two triangles sharing the diagonal from corner 0 to corner 2. The draw uses no index buffer,
    // so those two corners are emitted twice.
    for (int k : {0, 1, 2, 0, 2, 3}) {
      const Corner& c = corners[static_cast<std::size_t>(k)];
      const Vec3 offset = (right * c.along_right + u * c.along_up) * 0.3f;
      ChunkVertex v;
      v.position = {centre[0] + offset.x, centre[1] + offset.y, centre[2] + offset.z};
      v.uv = {c.u, c.v};
      v.shade = 1.0f;
      v.tint = tint;
      v.light = kUnlitVertex;
      vertices.push_back(v);
    }
  }
  return vertices;
}

Result<void> prepare_experience_orbs(OrbRenderer& orbs, const gpu::Device& device, const gpu::Queue& queue,
                                     std::span<const ExperienceOrbView> snapshot, const IVec3& origin, Vec3 forward,
                                     Vec3 up, float partial_tick) {
  const std::vector<ChunkVertex> vertices = orb_vertices(snapshot, origin, forward, up, partial_tick);
  // Guards the 32-bit count stored at the end, which the draw call takes.
  if (vertices.size() > std::numeric_limits<std::uint32_t>::max()) {
    return fail("experience orb vertex count is out of range");
  }
  // Until this frame's vertices are written, nothing of the buffer may be drawn.
  orbs.vertex_count = 0;
  // With no orbs the count stays zero and the buffer is kept for a later frame.
  if (vertices.empty()) return {};
  const std::uint64_t bytes = vertices.size() * sizeof(ChunkVertex);
  if (!pass_support::grow_vertex_buffer(device, orbs.vertex_buffer, orbs.capacity, bytes, "experience orb vertices")) {
    return fail("too many experience orb vertices");
  }
  queue.write_buffer(orbs.vertex_buffer, 0, {reinterpret_cast<const std::uint8_t*>(vertices.data()), bytes});
  orbs.vertex_count = static_cast<std::uint32_t>(vertices.size());
  return {};
}

// Replaces the pass's pipeline, group 0 and vertex buffer, so whatever is drawn next in the pass
// must bind its own again.
void draw_experience_orbs(const OrbRenderer& orbs, const gpu::RenderPass& pass) {
  if (!orbs.vertex_buffer || orbs.vertex_count == 0) return;
  pass.set_pipeline(orbs.pipeline);
  pass.set_bind_group(0, orbs.bind_group);
  pass.set_vertex_buffer(0, orbs.vertex_buffer);
  pass.draw({0, orbs.vertex_count}, {0, 1});
}

}  // namespace loam::orb_render
