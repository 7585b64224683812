// The End sky: a cube of the darkened sky texture over the background colour.

struct Camera {
  view_projection: mat4x4<f32>,
  background: vec4<f32>,
}

struct CubeOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
}

@group(0) @binding(0) var<uniform> camera: Camera;
@group(0) @binding(1) var sky_texture: texture_2d<f32>;
@group(0) @binding(2) var sky_sampler: sampler;

@vertex
fn vertex(@location(0) position: vec3<f32>, @location(1) uv: vec2<f32>) -> CubeOutput {
  var out: CubeOutput;
  out.position = camera.view_projection * vec4<f32>(position, 1.0);
  out.uv = uv;
  return out;
}

#include "render/world/shader_parts/srgb_decode.wgsl"

fn tinted(uv: vec2<f32>) -> vec4<f32> {
  let texel: vec4<f32> = textureSample(sky_texture, sky_sampler, uv);
  return vec4<f32>(mix(camera.background.rgb, texel.rgb * (40.0 / 255.0), texel.a), 1.0);
}

@fragment
fn fragment_unorm_target(in: CubeOutput) -> @location(0) vec4<f32> {
  return tinted(in.uv);
}

@fragment
fn fragment_srgb_target(in: CubeOutput) -> @location(0) vec4<f32> {
  let c: vec4<f32> = tinted(in.uv);
  return vec4<f32>(decode(c.r), decode(c.g), decode(c.b), 1.0);
}
