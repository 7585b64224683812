// A texture drawn over the whole target: the blurred backdrop shown behind the menu.

struct VertexOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
}

@group(0) @binding(0) var image: texture_2d<f32>;
@group(0) @binding(1) var image_sampler: sampler;

#include "gpu/shader_parts/fullscreen_quad.wgsl"

@fragment
fn fragment(in: VertexOutput) -> @location(0) vec4<f32> {
  return textureSampleLevel(image, image_sampler, in.uv, 0.0);
}
