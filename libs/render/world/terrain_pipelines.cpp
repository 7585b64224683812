/*
 * Builds the GPU pipelines that draw terrain, its overlays, the crosshair, the GUI overlay and
 * experience orbs. Each public function picks a label, shader entry points, blending and a depth
 * mode, then hands them to the local `pipeline`, which fills one descriptor and asks the device
 * for the result. Nothing is stored here: the caller supplies device, layout, shader module and
 * target format, and owns what comes back.
 */
#include "render/world/terrain_pipelines.h"

#include <string>

namespace loam {
namespace {

using gpu::BlendComponent;
using gpu::BlendFactor;
using gpu::BlendOperation;
using gpu::BlendState;

// LessEqual lets a fragment through at exactly the depth already stored, so geometry drawn twice
// at the same place still shows. With `write` false the scene hides the fragment, but the fragment
// hides nothing drawn after it.
gpu::DepthStencilState depth(bool write) {
  gpu::DepthStencilState state;
  state.format = gpu::TextureFormat::Depth32Float;
  state.depth_write_enabled = write;
  state.depth_compare = gpu::CompareFunction::LessEqual;
  return state;
}

// One module serves both stages, so `vertex` and `fragment` must both be entry points of it. An
// empty `blend` replaces the target colour; an empty `depth_state` suits only passes without a
// depth attachment.
gpu::RenderPipeline pipeline(const gpu::Device& device, std::string label, const gpu::PipelineLayout& layout,
                             const gpu::ShaderModule& module, std::string vertex, bool chunk_vertices,
                             std::string fragment, gpu::TextureFormat format, std::optional<BlendState> blend,
                             std::optional<gpu::DepthStencilState> depth_state) {
  gpu::RenderPipelineDescriptor d;
  d.label = std::move(label);
  d.layout = layout;
  d.vertex = {module, std::move(vertex), {}};
  if (chunk_vertices) d.vertex.buffers.push_back(chunk_vertex_layout());
  d.depth_stencil = depth_state;
  d.fragment = gpu::FragmentState{module, std::move(fragment), {{format, blend, gpu::ColorWrite::All}}};
  return device.create_render_pipeline(d);
}

}  // namespace

// Each attribute is format, byte offset, shader location. The offsets are running sums of the
// fields before: 12, then 12 + 8 = 20, 24, 36, and the last ends at 40. The stride follows
// `ChunkVertex` by itself, but these numbers must be changed by hand along with it.
gpu::VertexBufferLayout chunk_vertex_layout() {
  return {kChunkVertexStride,
          gpu::VertexStepMode::Vertex,
          {{gpu::VertexFormat::Float32x3, 0, 0},
           {gpu::VertexFormat::Float32x2, 12, 1},
           {gpu::VertexFormat::Float32, 20, 2},
           {gpu::VertexFormat::Float32x3, 24, 3},
           {gpu::VertexFormat::Uint32, 36, 4}}};
}

// `translucent` switches label, blending and depth writing together, while the shader entry points
// stay the same.
gpu::RenderPipeline create_terrain_pipeline(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                            const gpu::ShaderModule& terrain_shader, gpu::TextureFormat format,
                                            bool translucent) {
  return pipeline(device, translucent ? "translucent terrain pipeline" : "terrain pipeline", layout, terrain_shader,
                  "terrain_vertex", true, "terrain_fragment", format,
                  translucent ? std::optional(BlendState::alpha_blending()) : std::nullopt, depth(!translucent));
}

// Shares "terrain_vertex" with the cutout pipeline, so both place a vertex by the same code; only
// the fragment entry differs.
gpu::RenderPipeline create_solid_terrain_pipeline(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                                  const gpu::ShaderModule& terrain_shader, gpu::TextureFormat format) {
  return pipeline(device, "solid terrain pipeline", layout, terrain_shader, "terrain_vertex", true,
                  "terrain_solid_fragment", format, std::nullopt, depth(true));
}

// Both entry points change together, because the fragment stage can only take inputs that its
// vertex stage puts out.
gpu::RenderPipeline create_unfogged_terrain_pipeline(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                                     const gpu::ShaderModule& terrain_shader,
                                                     gpu::TextureFormat format) {
  return pipeline(device, "unfogged solid terrain pipeline", layout, terrain_shader, "terrain_unfogged_vertex", true,
                  "terrain_unfogged_fragment", format, std::nullopt, depth(true));
}

// A mid-grey decal leaves the surface alone: source 0.5 over 0.6 gives 0.3 + 0.3 = 0.6. Source
// 0.25 halves it to 0.3.
gpu::RenderPipeline create_breaking_pipeline(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                             const gpu::ShaderModule& terrain_shader, gpu::TextureFormat format) {
  // colour = src x dst + dst x src; alpha = src.
  const BlendState multiply{{BlendOperation::Add, BlendFactor::Dst, BlendFactor::Src},
                            {BlendOperation::Add, BlendFactor::One, BlendFactor::Zero}};
  gpu::DepthStencilState state = depth(false);
  // Smaller depths are nearer under LessEqual, hence the negative signs. The slope term grows on
  // faces seen at a grazing angle, and a clamp of zero sets no limit.
  state.depth_bias = -1;
  state.depth_bias_slope_scale = -1.0f;
  state.depth_bias_clamp = 0.0f;
  return pipeline(device, "block breaking overlay", layout, terrain_shader, "world_vertex", true, "world_fragment",
                  format, multiply, state);
}

gpu::RenderPipeline create_crosshair_pipeline(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                              const gpu::ShaderModule& terrain_shader, gpu::TextureFormat format) {
  return pipeline(device, "crosshair pipeline", layout, terrain_shader, "crosshair_vertex", false, "crosshair_fragment",
                  format, BlendState::alpha_blending(), std::nullopt);
}

// For the indicator, white over 0.3 gives 1 x 0.7 + 0.3 x 0 = 0.7, while black leaves the target
// colour as it was.
gpu::RenderPipeline create_gui_overlay_pipeline(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                                const gpu::ShaderModule& gui_shader, gpu::TextureFormat format,
                                                bool indicator) {
  // colour = src x (1 - dst) + dst x (1 - src); alpha = src: the indicator inverts what it covers.
  const BlendState invert{{BlendOperation::Add, BlendFactor::OneMinusDst, BlendFactor::OneMinusSrc},
                          {BlendOperation::Add, BlendFactor::One, BlendFactor::Zero}};
  return pipeline(device, indicator ? "crosshair indicator pipeline" : "GUI overlay pipeline", layout, gui_shader,
                  "vertex", false, indicator ? "inverted_fragment" : "fragment", format,
                  indicator ? invert : BlendState::alpha_blending(), std::nullopt);
}

// demo window
gpu::RenderPipeline create_orb_render_pipeline(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                               const gpu::ShaderModule& terrain_shader, gpu::TextureFormat format) {
  // Orbs leave no depth behind, so opaque geometry drawn later at a greater depth would cover
  // them.
  return pipeline(device, "experience orb pipeline", layout, terrain_shader, "world_vertex", true, "orb_fragment",
                  format, BlendState::alpha_blending(), depth(false));
}

}  // namespace loam
