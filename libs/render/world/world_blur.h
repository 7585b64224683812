#pragma once

#include <cstdint>
#include <optional>

#include "core/error.h"
#include "gpu/gpu.h"

namespace loam {

// The two textures the blur bounces between and the bind groups that read them, for one size.
struct WorldBlurTargets {
  gpu::Texture source;  // "world blur source": the world and the HUD under the blur are drawn here
  gpu::TextureView source_view;
  gpu::Texture temporary;  // "world blur temporary"
  gpu::TextureView temporary_view;
  gpu::BindGroup source_group;
  gpu::BindGroup temporary_group;
  gpu::BindGroup composite_group;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The blur behind an open screen: three rounds of a horizontal and a vertical box blur, then a
// composite onto the frame's final target.
struct WorldBlur {
  gpu::Buffer radius_buffer;  // "world blur radius": (radius, 0, 0, 0) as u32
  std::uint8_t radius = 0;    // last written
  gpu::BindGroupLayout blur_layout;
  gpu::BindGroupLayout composite_layout;
  gpu::Sampler sampler;
  gpu::ShaderModule blur_shader;
  gpu::ShaderModule composite_shader;
  gpu::RenderPipeline horizontal;
  gpu::RenderPipeline vertical;
  gpu::RenderPipeline composite;
  gpu::TextureFormat format = gpu::TextureFormat::Bgra8UnormSrgb;
  std::optional<WorldBlurTargets> targets;
};

inline constexpr std::uint8_t kMaxBlurRadius = 10;

WorldBlur create_world_blur(const gpu::Device& device, gpu::TextureFormat format);
// Writes the radius (at most 10) when it changed and makes the targets for this size when they are
// missing or of another size; a failure keeps the previous targets.
Result<void> prepare_world_blur_targets(WorldBlur& blur, const gpu::Device& device, const gpu::Queue& queue,
                                        std::uint32_t width, std::uint32_t height, std::uint8_t radius);
// Records the six blur passes and the composite onto `final_target`; the targets must be prepared.
void draw_world_blur(const WorldBlur& blur, const gpu::CommandEncoder& encoder, const gpu::TextureView& final_target);

}  // namespace loam
