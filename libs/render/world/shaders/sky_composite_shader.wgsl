// The prepared sky copied onto the world target texel by texel; the target has the surface's size,
// so a direct load needs no sampler.

@group(0) @binding(0) var sky: texture_2d<f32>;

const POSITIONS: array<vec2<f32>, 3> = array<vec2<f32>, 3>(
  vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), vec2<f32>(-1.0, 3.0),
);

@vertex
fn vertex(@builtin(vertex_index) index: u32) -> @builtin(position) vec4<f32> {
  return vec4<f32>(POSITIONS[index], 0.0, 1.0);
}

#include "render/world/shader_parts/srgb_decode.wgsl"

fn sky_rgb(position: vec4<f32>) -> vec3<f32> {
  return textureLoad(sky, vec2<i32>(position.xy), 0).rgb;
}

@fragment
fn fragment_unorm(@builtin(position) position: vec4<f32>) -> @location(0) vec4<f32> {
  return vec4<f32>(sky_rgb(position), 1.0);
}

@fragment
fn fragment_srgb(@builtin(position) position: vec4<f32>) -> @location(0) vec4<f32> {
  let c: vec3<f32> = sky_rgb(position);
  return vec4<f32>(decode(c.r), decode(c.g), decode(c.b), 1.0);
}
