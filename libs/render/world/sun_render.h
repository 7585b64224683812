#pragma once

// The Sun and the Moon: one textured square each, 100 units from the camera, turned about the sky's
// axis by the body's angle; the Moon shows one of eight phase sprites.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/error.h"
#include "core/vector_math.h"
#include "gpu/gpu.h"
#include "models/sprites.h"
#include "resources/game_resources.h"
#include "resources/resource_id.h"

namespace loam {

enum class CelestialKind : std::uint8_t { Sun = 0, Moon = 1 };

struct CelestialAtlas {
  Atlas atlas;
  std::vector<ResourceId> sprites;  // in draw order
  float half_size = 0.0f;
  CelestialKind kind = CelestialKind::Sun;
};

struct CelestialVertex {
  float x = 0, y = 0, z = 0;
  float u = 0, v = 0;
  friend bool operator==(const CelestialVertex&, const CelestialVertex&) = default;
};
static_assert(sizeof(CelestialVertex) == 20);

struct CelestialBody {
  // Per-frame inputs.
  bool visible = false;
  std::uint64_t animation_tick = 0;
  float angle = 0.0f;  // degrees
  float brightness = 0.0f;
  std::uint32_t sprite_index = 0;

  CelestialAtlas atlas;
  gpu::Texture texture;  // "Sun sprite atlas"
  gpu::RenderPipeline pipeline;
  gpu::BindGroup bind_group;
  gpu::Buffer uniform;        // "Sun camera and color"
  gpu::Buffer vertex_buffer;  // "Sun quad"
  std::optional<std::array<float, 20>> written;
};

namespace sun_render {

inline constexpr std::uint32_t kAtlasSizeLimit = 4096;
Result<CelestialAtlas> build_sun_atlas(const GameResources& resources);
Result<CelestialAtlas> build_moon_atlas(const GameResources& resources);
// Two triangles of the unit square in the x-z plane carrying the sprite's rectangle.
Result<std::array<CelestialVertex, 6>> celestial_sprite_quad(const CelestialAtlas& atlas, const ResourceId& id);
Result<CelestialBody> create_sun_pass(const gpu::Device& device, const gpu::Queue& queue, CelestialAtlas atlas);
// Rotation of -90 degrees about y, by the angle about x, 100 units out along y and the square's half
// size along x and z.
Mat4 body_model(float angle, float half_size);
void update_celestial_body(CelestialBody& body, const gpu::Queue& queue, const Mat4& sky_view_projection);

}  // namespace sun_render

// Records the body's square when it is visible.
void draw_celestial_body(const CelestialBody& body, const gpu::RenderPass& pass);

}  // namespace loam
