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
#include "render/chunks/chunk_mesher.h"
#include "resources/png.h"
#include "session/entities/item_store.h"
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

// Six vertices per orb of the game's published snapshot, relative to `origin`, the quad facing the
// camera; the sprite cell is the orb's size class by its value.
std::vector<ChunkVertex> orb_vertices(std::span<const ExperienceOrbView> snapshot, const IVec3& origin, Vec3 forward,
                                      Vec3 up, float partial_tick);

// Rebuilds this frame's orb vertices, relative to `origin`, facing the camera.
Result<void> prepare_experience_orbs(OrbRenderer& orbs, const gpu::Device& device, const gpu::Queue& queue,
                                     std::span<const ExperienceOrbView> snapshot, const IVec3& origin, Vec3 forward,
                                     Vec3 up, float partial_tick);

void draw_experience_orbs(const OrbRenderer& orbs, const gpu::RenderPass& pass);

}  // namespace orb_render
}  // namespace loam
