// Constant tables indexed by the vertex index: a full-screen triangle without vertex buffers.

const CORNERS: array<vec2<f32>, 3> = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), vec2<f32>(-1.0, 3.0));
const DEPTHS = array<f32, 3>(0.0, 0.5, 1.0);
const SCALE: f32 = 2.0;
const DOUBLE_SCALE: f32 = SCALE * 2.0;

@vertex
fn vertex(@builtin(vertex_index) index: u32) -> @builtin(position) vec4<f32> {
  return vec4<f32>(CORNERS[index] * DOUBLE_SCALE / 4.0, DEPTHS[index], 1.0);
}
