#pragma once

#include <cstdint>

#include "gpu/gpu.h"
#include "render/chunks/chunk_mesher.h"

namespace loam {

// The pipelines the renderer builds from its two shaders, the "terrain shader" and the "GUI overlay
// shader". Every colour target takes the surface format and writes all four channels.

// `ChunkVertex` as the terrain pipelines read it: position (3 f32), uv (2 f32), shade (f32),
// tint (3 f32), light (u32); `world_vertex` is fed the light but does not read it.
inline constexpr std::uint64_t kChunkVertexStride = sizeof(ChunkVertex);
gpu::VertexBufferLayout chunk_vertex_layout();

// "terrain pipeline" (opaque, depth written) or "translucent terrain pipeline" (alpha blended,
// depth tested only), on the "terrain lightmap pipeline layout".
gpu::RenderPipeline create_terrain_pipeline(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                            const gpu::ShaderModule& terrain_shader, gpu::TextureFormat format,
                                            bool translucent);
// "solid terrain pipeline": the opaque "terrain pipeline" without its cutout test, for the runs of
// quads that no sample can cut (`terrain_alpha`); drawn in their place in the same order, it gives
// the same pixels.
gpu::RenderPipeline create_solid_terrain_pipeline(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                                  const gpu::ShaderModule& terrain_shader, gpu::TextureFormat format);
// "unfogged solid terrain pipeline": the solid one without the fog, for chunks wholly nearer than the
// fog's start (or any chunk while the fog is off), where the fog amount is 0 at every fragment; its
// vertices leave out the fog distance, which nothing there reads.
gpu::RenderPipeline create_unfogged_terrain_pipeline(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                                     const gpu::ShaderModule& terrain_shader,
                                                     gpu::TextureFormat format);
// "block breaking overlay": decals that multiply what lies under them by twice their colour, pulled
// towards the camera by a depth bias so that they win against the block faces they cover.
gpu::RenderPipeline create_breaking_pipeline(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                             const gpu::ShaderModule& terrain_shader, gpu::TextureFormat format);
// "crosshair pipeline": twelve fixed vertices around the screen centre, no depth.
gpu::RenderPipeline create_crosshair_pipeline(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                              const gpu::ShaderModule& terrain_shader, gpu::TextureFormat format);
// "GUI overlay pipeline" (alpha blended) or "crosshair indicator pipeline" (inverts what lies under
// it), on the "GUI overlay layout".
gpu::RenderPipeline create_gui_overlay_pipeline(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                                const gpu::ShaderModule& gui_shader, gpu::TextureFormat format,
                                                bool indicator);

// demo window
// "experience orb pipeline": alpha blended over the world, depth tested but not written.
gpu::RenderPipeline create_orb_render_pipeline(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                               const gpu::ShaderModule& terrain_shader, gpu::TextureFormat format);

}  // namespace loam
