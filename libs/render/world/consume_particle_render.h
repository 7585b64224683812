#pragma once

// Pieces of an eaten or drunk item's texture thrown into the world: camera-facing quads in the chunk
// vertex format, drawn inside the terrain pass by the terrain pipelines, with a small cache of one
// material per item texture.

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "core/vector_math.h"
#include "gpu/gpu.h"
#include "render/chunks/chunk_mesher.h"
#include "resources/png.h"

namespace loam {

struct FoodParticle {
  Shared<RgbaImage> texture;  // compared by identity
  std::array<double, 3> previous{};
  std::array<double, 3> current{};
  Vec2 uv_min{};
  Vec2 uv_max{};
  float size = 0.0f;  // half the quad's edge, blocks
  Vec3 tint{1, 1, 1};
  std::uint32_t light = 0;
  std::uint8_t pass = 1;  // 1 opaque, 0 translucent
};

struct FoodParticleMaterial {
  Shared<RgbaImage> texture;
  gpu::BindGroup bind_group;  // "food particle material"
  std::uint64_t bytes = 0;
};

struct FoodParticleDraw {
  gpu::BindGroup material;
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  std::uint8_t pass = 0;
};

struct FoodParticleRenderer {
  static constexpr std::size_t kMaxMaterials = 64;
  static constexpr std::uint64_t kMaxMaterialBytes = 64ull << 20;

  std::deque<FoodParticleMaterial> materials;  // oldest first
  std::uint64_t material_bytes = 0;
  gpu::BindGroupLayout terrain_layout;  // the terrain pipelines' group 0
  gpu::Sampler sampler;                 // "nearest block sampler"
  gpu::Buffer camera_buffer;
  std::vector<FoodParticleDraw> draws;
  gpu::Buffer vertices;  // "food particle vertices", once there were any
  std::uint64_t capacity = 0;
  std::vector<ChunkVertex> scratch;  // reused across frames
};

FoodParticleRenderer create_food_particle_renderer(const gpu::BindGroupLayout& terrain_layout,
                                                   const gpu::Sampler& block_sampler, const gpu::Buffer& camera_buffer);

// The quads of `particles` facing along `view_direction`, uploaded; a failure leaves nothing to draw.
Result<void> prepare_food_particles(FoodParticleRenderer& renderer, const gpu::Device& device, const gpu::Queue& queue,
                                    std::span<const FoodParticle> particles, IVec3 origin, Vec3 view_direction, Vec3 up,
                                    float partial_tick);

// The draws of one pass byte, with `pipeline` and the terrain lightmap and fog groups.
void draw_food_particles(const FoodParticleRenderer& renderer, const gpu::RenderPass& pass,
                         const gpu::RenderPipeline& pipeline, const gpu::BindGroup& lightmap, const gpu::BindGroup& fog,
                         std::uint8_t pass_byte);

}  // namespace loam
