#pragma once

// The End dimension's sky: a cube around the camera whose inner faces show the End sky texture,
// tiled 16 times per face, darkened and blended over the sky colour.

#include <array>
#include <optional>
#include <vector>

#include "core/error.h"
#include "core/vector_math.h"
#include "gpu/gpu.h"
#include "render/sky/end_sky_texture.h"
#include "render/world/sun_render.h"

namespace loam {

struct EndSkyRenderer {
  gpu::RenderPipeline pipeline;  // "End sky pipeline"
  gpu::BindGroup bind_group;     // "End sky bindings"
  gpu::Buffer uniform;           // "End sky camera"
  gpu::Texture texture;          // "End sky texture"
  gpu::TextureView view;
  gpu::Sampler sampler;
  gpu::Buffer vertices;  // "End sky cube"
  std::optional<std::array<float, 20>> written;
};

namespace end_sky {

inline constexpr std::uint32_t kCubeVertices = 36;

gpu::SamplerDescriptor sampler_descriptor(bool blur, bool clamp);
// Six faces of 200 units, each textured 0 to 16 in both directions.
std::vector<CelestialVertex> cube_vertices();
Result<EndSkyRenderer> create_end_sky_pass(const gpu::Device& device, const gpu::Queue& queue,
                                           gpu::TextureFormat surface_format, gpu::TextureFormat depth_format,
                                           const EndSkyTexture& texture);
// The frame's camera and background, written only when changed.
void update_end_sky(EndSkyRenderer& sky, const gpu::Queue& queue, const Mat4& sky_view_projection, Vec3 sky_color);

}  // namespace end_sky

void draw_end_sky(const EndSkyRenderer& sky, const gpu::RenderPass& terrain_pass);

}  // namespace loam
