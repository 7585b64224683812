#pragma once

// Experience orbs: small camera-facing quads that cycle in colour and show the sprite of their
// size class, drawn in the terrain pass after the translucent terrain.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/vector_math.h"
#include "gpu/gpu.h"
#include "render/chunks/fluid_mesh.h"
#include "resources/png.h"
#include "world/collision.h"

namespace loam {

struct OrbRenderer {
  gpu::RenderPipeline pipeline;  // "experience orb pipeline"
  gpu::BindGroup bind_group;     // "experience orb texture"
  gpu::Texture texture;
  gpu::TextureView view;
  gpu::Buffer vertex_buffer;  // "experience orb vertices"; none until a frame has an orb
  std::uint64_t capacity = 0;
  std::uint32_t vertex_count = 0;
};

// What the renderer reads of one orb of the game's snapshot; the size class (0..10) is the orb's
// icon class by value, which the game's orb store computes.
struct OrbSprite {
  DVec3 current{};
  DVec3 previous{};
  std::uint32_t age = 0;
  std::uint8_t size_class = 0;
};

namespace orb_render {

inline constexpr std::size_t kVerticesPerOrb = 6;

// What the orb renderer is built from: the renderer's shared objects.
struct OrbContext {
  const gpu::Device& device;
  const gpu::Queue& queue;
  const gpu::BindGroupLayout& terrain_layout;
  const gpu::PipelineLayout& terrain_pipeline_layout;
  const gpu::Buffer& camera_buffer;
  const gpu::Sampler& block_sampler;
  const gpu::ShaderModule& terrain_shader;
  gpu::TextureFormat format;
};

// None without an image: orbs are then neither prepared nor drawn.
Result<std::optional<OrbRenderer>> create_orb_pipeline(const std::optional<RgbaImage>& image,
                                                       const OrbContext& context);

// The orbs' tint at an age and partial tick: red and blue cycle out of phase, green stays full.
std::array<float, 3> orb_tint(std::uint32_t age, float partial_tick);

// Six vertices per orb, relative to `origin`, the quad facing the camera.
std::vector<ChunkVertex> orb_vertices(std::span<const OrbSprite> snapshot, const IVec3& origin, Vec3 forward, Vec3 up,
                                      float partial_tick);

// Rebuilds this frame's orb vertices, relative to `origin`, facing the camera.
Result<void> prepare_experience_orbs(OrbRenderer& orbs, const gpu::Device& device, const gpu::Queue& queue,
                                     std::span<const OrbSprite> snapshot, const IVec3& origin, Vec3 forward, Vec3 up,
                                     float partial_tick);

void draw_experience_orbs(const OrbRenderer& orbs, const gpu::RenderPass& pass);

}  // namespace orb_render
}  // namespace loam
