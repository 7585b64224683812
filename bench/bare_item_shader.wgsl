// The least the item models on the ground can cost the GPU: each vertex of a model placed by its
// copy's matrix and the world camera, coloured by its tint.

#include "render/world/shader_parts/camera.wgsl"

struct BareOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) tint: vec3<f32>,
}

@group(0) @binding(0) var<uniform> camera: Camera;

@vertex
fn bare_vertex(
  @location(0) position: vec3<f32>,
  @location(3) tint: vec3<f32>,
  @location(5) c0: vec4<f32>,
  @location(6) c1: vec4<f32>,
  @location(7) c2: vec4<f32>,
  @location(8) c3: vec4<f32>,
) -> BareOutput {
  var out: BareOutput;
  out.position = camera.view_projection * (mat4x4<f32>(c0, c1, c2, c3) * vec4<f32>(position, 1.0));
  out.tint = tint;
  return out;
}

@fragment
fn bare_fragment(in: BareOutput) -> @location(0) vec4<f32> {
  return vec4<f32>(in.tint, 1.0);
}
