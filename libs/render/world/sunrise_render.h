#pragma once

// The coloured glow of sunrise and sunset: a fan of 16 triangles around the horizon point below the
// Sun, drawn in the celestial pass after the top sky disc.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/vector_math.h"
#include "gpu/gpu.h"

namespace loam {

struct SunriseVertex {
  float x = 0, y = 0, z = 0;
  float weight = 0;
};
static_assert(sizeof(SunriseVertex) == 16);

struct SunriseFan {
  // Per-frame input.
  bool on = false;
  Vec3 color{};
  float alpha = 0.0f;
  float sun_angle = 0.0f;  // degrees

  gpu::RenderPipeline pipeline;  // "sunrise fan"
  gpu::BindGroup bind_group;     // "sunrise uniforms"
  gpu::Buffer uniform;           // "sunrise transform and color"
  gpu::Buffer vertex_buffer;     // "sunrise fan vertices"
  std::optional<std::array<float, 20>> written;

  // Writes the frame's uniform from the sky view-projection, only when it changed.
  void update(const gpu::Queue& queue, const Mat4& sky_view_projection);
  bool drawn() const { return on && alpha > kAlphaFloor; }

  static constexpr float kAlphaFloor = 0.001f;
};

namespace sunrise_render {

inline constexpr std::uint32_t kFanVertices = 48;

std::vector<SunriseVertex> fan_vertices();
// Rotation of 90 degrees about x, of theta about z, and the fan's z axis scaled by the alpha; theta
// follows the side of the sky the Sun is on.
Mat4 fan_model(float sun_angle, float alpha);
SunriseFan create_sunrise_fan(const gpu::Device& device);

}  // namespace sunrise_render

void draw_sunrise_fan(const SunriseFan& fan, const gpu::RenderPass& pass);

}  // namespace loam
