// The two flames at the bottom of the view while the player burns.

struct Projection {
  matrix: mat4x4<f32>,
}

struct SpriteOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
}

@group(0) @binding(0) var image: texture_2d<f32>;
@group(0) @binding(1) var image_sampler: sampler;
@group(0) @binding(2) var<uniform> projection: Projection;

@vertex
fn vertex(@location(0) position: vec3<f32>, @location(1) uv: vec2<f32>) -> SpriteOutput {
  var out: SpriteOutput;
  out.position = projection.matrix * vec4<f32>(position, 1.0);
  out.uv = uv;
  return out;
}

#include "render/world/shader_parts/srgb_decode.wgsl"

fn color(uv: vec2<f32>) -> vec4<f32> {
  let texel: vec4<f32> = textureSample(image, image_sampler, uv);
  return vec4<f32>(texel.rgb, texel.a * (229.0 / 255.0));
}

@fragment
fn fragment_unorm(in: SpriteOutput) -> @location(0) vec4<f32> {
  return color(in.uv);
}

@fragment
fn fragment_srgb(in: SpriteOutput) -> @location(0) vec4<f32> {
  let c: vec4<f32> = color(in.uv);
  return vec4<f32>(decode(c.r), decode(c.g), decode(c.b), c.a);
}
