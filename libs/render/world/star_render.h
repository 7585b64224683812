#pragma once

// The sky of a dimension with the overworld skybox: a fogged disc above the camera, the sunrise fan,
// the Sun and the Moon, a fixed field of stars and a dark disc below the horizon, drawn into an
// off-screen target once per frame and copied under the terrain.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/vector_math.h"
#include "gpu/gpu.h"
#include "render/world/sun_render.h"
#include "render/world/sunrise_render.h"

namespace loam {

struct TopSkyState {
  enum class Kind : std::uint8_t { Off, WithFog, WithoutFog };
  Kind kind = Kind::Off;
  Vec3 fog_color{};
  float fog_distance = 0.0f;

  static TopSkyState off() { return {}; }
  static TopSkyState with_fog(Vec3 color, float distance) { return {Kind::WithFog, color, distance}; }
  static TopSkyState without_fog() { return {Kind::WithoutFog, {}, 0.0f}; }
  friend bool operator==(const TopSkyState&, const TopSkyState&) = default;
};

struct StarState {
  float angle = 0.0f;  // degrees
  float brightness = 0.0f;
  friend bool operator==(const StarState&, const StarState&) = default;
};

struct CelestialTarget {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  gpu::Texture texture;  // "celestial color"
  gpu::TextureView view;
  gpu::BindGroup bind_group;  // "sky composite texture"
};

struct SkyDisc {
  gpu::BindGroup bind_group;
  gpu::Buffer uniform;
  gpu::Buffer vertices;
  std::optional<std::array<float, 28>> written;
};

struct StarRenderer {
  SunriseFan sunrise;
  std::optional<CelestialTarget> target;
  gpu::RenderPipeline disc_pipeline;  // "dark sky disc", both discs
  SkyDisc dark_disc;
  SkyDisc top_disc;
  gpu::RenderPipeline star_pipeline;
  gpu::RenderPipeline composite_pipeline;
  gpu::BindGroupLayout composite_layout;  // "sky composite texture"
  gpu::BindGroup star_bind_group;
  gpu::Buffer star_uniform;   // "star transform"
  gpu::Buffer star_vertices;  // "fixed stars"
  std::uint32_t star_vertex_count = 0;
  std::optional<std::array<float, 20>> star_written;

  // Per-frame inputs.
  TopSkyState top_sky;
  std::optional<StarState> stars;
  bool dark_disc_shown = false;
};

namespace star_render {

inline constexpr std::uint32_t kStarSeed = 10842;
inline constexpr int kStarTries = 1500;
inline constexpr std::uint32_t kDiscVertices = 24;

// Four corners per kept star.
std::vector<Vec3> generate_star_field();
// 8 triangles around (0, y, 0) reaching 512 out; `side` mirrors x.
std::vector<Vec3> disc_vertices(float y, float side);
StarRenderer create_star_renderer(const gpu::Device& device, gpu::TextureFormat surface_format);
// Re-makes the target when it is missing or of another size than the surface.
void prepare_celestial_target(StarRenderer& sky, const gpu::Device& device, std::uint32_t width, std::uint32_t height);
// The uniforms of the discs, the stars and the sunrise fan for this frame, each written only when it
// changed.
void update_sky_uniforms(StarRenderer& sky, const gpu::Queue& queue, const Mat4& sky_view_projection, Vec3 sky_color);
// Rotation of -90 degrees about y, then of the star angle about x.
Mat4 star_model(float angle);

}  // namespace star_render

void draw_celestial_pass(const StarRenderer& sky, const gpu::CommandEncoder& encoder, Vec3 sky_color,
                         const CelestialBody* sun, const CelestialBody* moon);
void draw_prepared_sky(const StarRenderer& sky, const gpu::RenderPass& terrain_pass);

}  // namespace loam
