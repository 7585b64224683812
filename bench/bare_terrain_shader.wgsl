// The least a frame of the world's chunk vertices can cost the GPU: each vertex placed by the world
// camera and coloured by its tint, with no texture, light or fog. The terrain, the dropped items and
// the experience orbs share this layout; the translucent ones blend at half strength.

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

@fragment
fn bare_blended_fragment(in: BareOutput) -> @location(0) vec4<f32> {
  return vec4<f32>(in.tint, 0.5);
}
