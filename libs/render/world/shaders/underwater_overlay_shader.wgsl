// The faint water texture over the view while the eyes are under water, tiled four times across
// the screen and shifted as the player turns.

struct OverlayOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
}

@group(0) @binding(0) var image: texture_2d<f32>;
@group(0) @binding(1) var image_sampler: sampler;
@group(0) @binding(2) var<uniform> state: vec4<f32>;

const POSITIONS: array<vec2<f32>, 3> = array<vec2<f32>, 3>(
  vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), vec2<f32>(-1.0, 3.0),
);

@vertex
fn vertex(@builtin(vertex_index) index: u32) -> OverlayOutput {
  let p: vec2<f32> = POSITIONS[index];
  var out: OverlayOutput;
  out.position = vec4<f32>(p, 0.0, 1.0);
  out.uv = vec2<f32>(state.x + (1.0 - p.x) * 2.0, state.y + (1.0 - p.y) * 2.0);
  return out;
}

#include "render/world/shader_parts/srgb_decode.wgsl"

fn sample_color(uv: vec2<f32>) -> vec4<f32> {
  let texel: vec4<f32> = textureSample(image, image_sampler, uv);
  return vec4<f32>(texel.r, texel.g, texel.b * state.z, texel.a * state.w);
}

@fragment
fn fragment_unorm(in: OverlayOutput) -> @location(0) vec4<f32> {
  return sample_color(in.uv);
}

@fragment
fn fragment_srgb(in: OverlayOutput) -> @location(0) vec4<f32> {
  let c: vec4<f32> = sample_color(in.uv);
  return vec4<f32>(decode(c.r), decode(c.g), decode(c.b), c.a);
}
