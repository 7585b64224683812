// The least the sky and the hand can cost the GPU: each vertex placed by the matrix its own pass
// writes first in its uniform (the sky's camera at the origin, the hand's side transform), painted one
// flat colour. Only the position is read, so one shader serves every stride.

struct Placement {
  matrix: mat4x4<f32>,
}

@group(0) @binding(0) var<uniform> placement: Placement;

@vertex
fn bare_vertex(@location(0) position: vec3<f32>) -> @builtin(position) vec4<f32> {
  return placement.matrix * vec4<f32>(position, 1.0);
}

@fragment
fn bare_fragment() -> @location(0) vec4<f32> {
  return vec4<f32>(0.8, 0.7, 0.6, 0.5);
}
