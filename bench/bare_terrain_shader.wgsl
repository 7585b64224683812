// The least a frame of the world's terrain can cost the GPU: the chunk vertices placed by the world
// camera and coloured by their tint, with no texture, light or fog.

#include "render/world/shader_parts/camera.wgsl"

struct BareOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) tint: vec3<f32>,
}

@group(0) @binding(0) var<uniform> camera: Camera;

@vertex
fn bare_vertex(@location(0) position: vec3<f32>, @location(3) tint: vec3<f32>) -> BareOutput {
  var out: BareOutput;
  out.position = camera.view_projection * vec4<f32>(position, 1.0);
  out.tint = tint;
  return out;
}

@fragment
fn bare_fragment(in: BareOutput) -> @location(0) vec4<f32> {
  return vec4<f32>(in.tint, 1.0);
}
