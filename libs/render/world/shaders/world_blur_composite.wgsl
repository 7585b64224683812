// The blurred world copied onto the frame's final target, under the GUI overlay drawn after it.

struct VertexOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
}

@group(0) @binding(0) var overlay: texture_2d<f32>;
@group(0) @binding(1) var overlay_sampler: sampler;

#include "gpu/shader_parts/fullscreen_quad.wgsl"

@fragment
fn fragment(in: VertexOutput) -> @location(0) vec4<f32> {
  return textureSampleLevel(overlay, overlay_sampler, in.uv, 0.0);
}
